/*
 * Stands between the code under test and the correction engine: the linker's --wrap option sends
 * the ECApi_ calls to the __wrap_ functions here, while the __real_ names still reach the engine.
 * A wrapper turns its arguments into one log line and hands it to Record, which may supply a
 * forced code in place of the real call. SetPasses, Close and FreeContext reach the engine even
 * then, and Process can also have its result replaced afterwards by Answer. The log and the two
 * tables of forced codes belong to the whole process, so what one test leaves in them is seen by
 * the next.
 */
#include "spoolrenderer/jobcontrol/records/tests/engine_recorder.h"

#include <map>
#include <mutex>

#include "spoolrenderer/imagecorrection/ec_despool_api.h"
#include "spoolrenderer/imagecorrection/ec_settings.h"

namespace zel::jc::engine {
namespace {

// Guards the log and both tables, since engine calls may come from several threads. It is held
// only for the bookkeeping and not while the engine runs.
std::mutex g_mutex;
std::vector<std::string> g_log;
// Codes waiting to be used, keyed by function name or, for g_fail, also by a whole log line. An
// entry serves one call and is then erased; setting the same key again before that replaces the
// code.
std::map<std::string, int> g_fail, g_answer;

// Logs the call; true with the code when it is to fail.
bool Record(const std::string& name, const std::string& arguments, int* code) {
  std::lock_guard lock(g_mutex);
  // Without arguments there is no trailing space, so the line for Close is just its name.
  const std::string line = name + (arguments.empty() ? "" : " ") + arguments;
  g_log.push_back(line);
  // The whole line is tried before the bare name. With both "SampleImage last" and "SampleImage"
  // waiting, the last call takes the first entry and leaves the other for a later call. When
  // neither matches, the code is left untouched.
  auto f = g_fail.find(line);
  if (f == g_fail.end()) f = g_fail.find(name);
  if (f == g_fail.end()) return false;
  *code = f->second;
  g_fail.erase(f);
  return true;
}
// The engine's answer, or the one the test asked for.
int Answer(const std::string& name, int code) {
  // The engine's result arrives as an argument, so the real call has finished before this lock is
  // taken. The lookup is by name alone; a whole log line does not match here.
  std::lock_guard lock(g_mutex);
  const auto a = g_answer.find(name);
  if (a == g_answer.end()) return code;
  code = a->second;
  g_answer.erase(a);
  return code;
}
std::string S(long v) { return std::to_string(v); }
std::string Size(const ECImageDesc* d) { return d ? S(d->width) + "x" + S(d->height) : "none"; }
// Reads the settings without a null check, so the caller has to test the pointer first, as Create
// does.
std::string Params(const ECSettings* s) {
  return "mode " + S(s->scene) + " type " + S(s->sharp_switch) + " option " + S(s->nr_method);
}

}  // namespace

// Hands out the log itself, without the lock. Tests clear it through this reference, and should
// read or clear it only while no other thread is making engine calls.
std::vector<std::string>& CallLog() { return g_log; }
void FailNext(const std::string& function, int code) {
  std::lock_guard lock(g_mutex);
  g_fail[function] = code;
}
void AnswerNext(const std::string& function, int code) {
  std::lock_guard lock(g_mutex);
  g_answer[function] = code;
}

}  // namespace zel::jc::engine

using zel::jc::engine::Answer;
using zel::jc::engine::Record;
using zel::jc::engine::S;
using zel::jc::engine::Size;

extern "C" {

// Names the linker supplies under --wrap. With C linkage the parameter types are not part of the
// symbol, so a signature that differs from the engine's would still link; keep the two in step by
// hand.
int __real_ECApi_CreateSettings(int, int, const ECCorrectionParams*, const ECResourceParams*, void**);
int __real_ECApi_SetPasses(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int, int, const ECSettings*, int);
int __real_ECApi_Create(ECContext*, const ECSettings*, ECHandle**);
int __real_ECApi_Process(ECHandle*, int, const ECImageDesc*, ECImageDesc*, int32_t*, int, int32_t*, int32_t*,
                         int32_t*, int32_t*, int32_t*, int, int);
int __real_ECApi_SampleImage(ECHandle*, int32_t, int32_t, const ECImageDesc*, const void*, int);
int __real_ECApi_FeedRegion(ECHandle*, int32_t, int32_t, const ECImageDesc*, const void*);
int __real_ECApi_CorrectRegion(ECChain*, const ECImageDesc*, void*, int32_t, int32_t);
int __real_ECApi_ConvertDirect(ECChain*, const ECImageDesc*, const void*, const ECImageDesc*, void*);
int __real_ECApi_SetRegion(ECHandle*, int, int, int32_t, int32_t);
int __real_ECApi_Close(ECHandle*);
int __real_ECApi_FreeContext(void*);

int __wrap_ECApi_CreateSettings(int pass, int control_ok, const ECCorrectionParams* p, const ECResourceParams* r,
                                void** out) {
  int code = 0;
  // Parts for a null pointer are left out of the line, so a key for FailNext has to match the
  // parts that are present.
  std::string args = S(pass) + " " + S(control_ok);
  if (p)
    args += " mode " + S(p->settings.scene) + " type " + S(p->settings.sharp_switch) + " level " +
            S(p->settings.sharp_strength) + " option " + S(p->settings.nr_method);
  if (r) args += " class " + S(r->selector);
  if (Record("CreateSettings", args, &code)) {
    // A forced failure clears the result, so the caller cannot go on with a pointer left from
    // before.
    if (out) *out = nullptr;
    return code;
  }
  return __real_ECApi_CreateSettings(pass, control_ok, p, r, out);
}

int __wrap_ECApi_SetPasses(int32_t* pass, int32_t* request, int32_t* a, int32_t* b, int32_t* c, int preview,
                           int sampling, const ECSettings* p, int order) {
  // The engine goes first because the flags it leaves in a, b and c belong in the log line. A
  // forced code therefore changes just the return value; the outputs are already written. Flags 1
  // and 0 with a null c are logged as "10-".
  int code = __real_ECApi_SetPasses(pass, request, a, b, c, preview, sampling, p, order);
  const std::string flags = (a ? S(*a) : "-") + (b ? S(*b) : "-") + (c ? S(*c) : "-");
  int failed = 0;
  if (Record("SetPasses", "preview " + S(preview) + " sampling " + S(sampling) + " order " + S(order) + " -> " + flags,
             &failed))
    code = failed;
  return code;
}

int __wrap_ECApi_Create(ECContext* context, const ECSettings* p, ECHandle** out) {
  int code = 0;
  if (Record("Create", p ? zel::jc::engine::Params(p) : "defaults", &code)) {
    if (out) *out = nullptr;
    return code;
  }
  return __real_ECApi_Create(context, p, out);
}

int __wrap_ECApi_Process(ECHandle* h, int type, const ECImageDesc* source, ECImageDesc* target, int32_t* resolution,
                         int one, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, int32_t* factor,
                         int further, int no_enlarge) {
  int code = 0;
  // The resolution is logged from its upper 16 bits: 360 << 16 is written as "dpi 360". A null
  // pointer shows as "-" or "none", and of the rectangle only left and top are logged.
  const std::string args =
      "type " + S(type) + " analysis " + Size(source) + " unit " + Size(target) + " bits " +
      (source ? S(source->bits_per_pixel) : "-") + " order " + (source ? S(source->kind & 0xFFFF) : "-") + " dpi " +
      (resolution ? S(*resolution >> 16) : "-") + " rect " + (left && top ? S(*left) + "," + S(*top) : "-") +
      (no_enlarge ? " preview" : "");
  // A forced failure returns before Answer, so a code set with AnswerNext stays waiting for the
  // next call that does reach the engine.
  if (Record("Process", args, &code)) return code;
  return Answer("Process", __real_ECApi_Process(h, type, source, target, resolution, one, left, top, right, bottom,
                                                factor, further, no_enlarge));
}

int __wrap_ECApi_SampleImage(ECHandle* h, int32_t x, int32_t y, const ECImageDesc* d, const void* px, int last) {
  int code = 0;
  // The closing call is logged as "last" alone, without position or size, which gives tests a
  // fixed key for failing just that call.
  if (Record("SampleImage", last ? "last" : S(x) + "," + S(y) + " " + Size(d), &code)) return code;
  return __real_ECApi_SampleImage(h, x, y, d, px, last);
}

int __wrap_ECApi_FeedRegion(ECHandle* h, int32_t x, int32_t y, const ECImageDesc* d, const void* px) {
  int code = 0;
  if (Record("FeedRegion", S(x) + "," + S(y) + " " + Size(d), &code)) return code;
  return __real_ECApi_FeedRegion(h, x, y, d, px);
}

int __wrap_ECApi_CorrectRegion(ECChain* chain, const ECImageDesc* t, void* px, int32_t x, int32_t y) {
  int code = 0;
  if (Record("CorrectRegion", S(x) + "," + S(y) + " " + Size(t), &code)) return code;
  return __real_ECApi_CorrectRegion(chain, t, px, x, y);
}

int __wrap_ECApi_ConvertDirect(ECChain* chain, const ECImageDesc* s, const void* spx, const ECImageDesc* t,
                               void* tpx) {
  int code = 0;
  if (Record("ConvertDirect", Size(s) + " to " + Size(t), &code)) return code;
  return __real_ECApi_ConvertDirect(chain, s, spx, t, tpx);
}

int __wrap_ECApi_SetRegion(ECHandle* h, int a, int b, int32_t x, int32_t y) {
  int code = 0;
  if (Record("SetRegion", S(x) + "x" + S(y), &code)) return code;
  return __real_ECApi_SetRegion(h, a, b, x, y);
}

int __wrap_ECApi_Close(ECHandle* h) {
  int code = 0;
  // The result is ignored, yet a waiting entry for Close is still used up here without changing
  // what is returned.
  Record("Close", "", &code);
  return __real_ECApi_Close(h);  // always closed: the caller forgets the handle
}

int __wrap_ECApi_FreeContext(void* context) {
  int code = 0;
  // Handled as in Close: logged, then always passed on, so that the context is released whatever a
  // test has asked for.
  Record("FreeContext", "", &code);
  return __real_ECApi_FreeContext(context);
}

}  // extern "C"
