#include "emulator/printer_state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace qm_emu {

namespace {

constexpr std::uint8_t kStepZero = 0xF2;  // thickness and option step 0, printer form

std::uint32_t NameHash(std::u16string_view name) {
  std::uint32_t h = 2166136261u;
  for (char16_t c : name) {
    h ^= static_cast<std::uint32_t>(c);
    h *= 16777619u;
  }
  return h;
}

template <typename T>
void GetNum(const IniDoc& ini, const char* section, const char* key, T* out) {
  if (auto v = ini.Get(section, key))
    if (auto n = ParseNumber(*v)) *out = static_cast<T>(*n);
}

void GetText(const IniDoc& ini, const char* section, const char* key, std::string* out) {
  if (auto v = ini.Get(section, key)) *out = *v;
}

void GetHex(const IniDoc& ini, const char* section, const char* key, Bytes* out) {
  if (auto v = ini.Get(section, key))
    if (auto b = HexBytes(*v)) *out = *b;
}

// "a|b|c" split.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  while (true) {
    std::size_t at = s.find(sep);
    out.emplace_back(s.substr(0, at));
    if (at == std::string_view::npos) break;
    s.remove_prefix(at + 1);
  }
  return out;
}

std::int64_t Num(const std::string& s) { return ParseNumber(s).value_or(0); }

template <typename C>
std::string JoinNumbers(const C& values) {
  std::string out;
  for (const auto& v : values) {
    if (!out.empty()) out += ",";
    out += std::to_string(static_cast<long long>(v));
  }
  return out;
}

}  // namespace

PrinterState DefaultState(std::u16string_view printer) {
  PrinterState s;
  char serial[16];
  std::snprintf(serial, sizeof serial, "QM%08u", NameHash(printer) % 100000000u);
  s.serial = serial;
  s.firmware = "A115FC0102030001";
  s.ich_firmware = "B101A30100000002";
  const std::uint8_t colours[6] = {1, 3, 4, 5, 6, 7};
  for (std::size_t i = 0; i < 6; ++i) s.cartridges[i] = {colours[i], colours[i], 80};
  s.upper_width = 2154;  // 152 mm
  s.lower_width = 2877;  // 203 mm
  s.upper_media = 16;
  s.lower_media = 16;
  s.options = {0x07, kStepZero, kStepZero, kStepZero, kStepZero};
  for (std::size_t h = 0; h < kHeadCount; ++h) {
    s.head_data[h].resize(kHeadDataSize);
    for (std::size_t i = 0; i < kHeadDataSize; ++i)
      s.head_data[h][i] = static_cast<std::uint8_t>(0x10 * (h + 1) + i);
  }
  for (std::size_t i = 0; i < 6; ++i) s.head_temperatures[i] = static_cast<std::uint16_t>(250 + i);
  s.heater_temperature = 45;
  s.sensor_info = {1, 2, 3, 4, 5, 6, 7, 8};
  s.panel_media = {16, 17, 18, -1, 16, 17, -1, -1};

  s.nvram.assign(kNvramSize, 0);
  s.nvram[kNvramBuzzer] = 1;
  s.nvram[kNvramAidMode] = 1;
  for (std::size_t part = 0; part < 7; ++part) {  // replacement part dates: 2024-01-01 00h
    static const std::uint16_t kDates[7] = {0x0210, 0x0214, 0x0218, 0x021C, 0x0220, 0x0228, 0x022C};
    s.nvram[kDates[part]] = 24;
    s.nvram[kDates[part] + 1] = 1;
    s.nvram[kDates[part] + 2] = 1;
  }
  SetNvramValue(&s.nvram, kNvramCutterAdjust, 2, 0);  // cutter adjustment: the nominal cut, as cut_position
  for (std::size_t i = 0; 176 * i + 0x27A4 < kNvramSize; ++i) {
    s.nvram[176 * i + 0x27A3] = kStepZero;
    s.nvram[176 * i + 0x27A4] = kStepZero;
  }
  return s;
}

std::string FormatState(const PrinterState& s) {
  IniDoc ini;
  ini.Set("Printer", "Serial", s.serial);
  ini.Set("Printer", "Firmware", s.firmware);
  ini.Set("Printer", "IchFirmware", s.ich_firmware);

  ini.Set("Engine", "Mode", std::to_string(s.mode));
  ini.Set("Engine", "BusyUntil", std::to_string(s.busy_until));
  ini.Set("Engine", "BusyStatus", std::to_string(s.busy_status));
  ini.Set("Engine", "AfterBusyMode", std::to_string(s.after_busy_mode));
  ini.Set("Engine", "DownFaults", s.down_faults);
  ini.Set("Engine", "StartupMode", std::to_string(s.startup_mode));
  ini.Set("Engine", "PendingPages", std::to_string(s.pending_pages));
  ini.Set("Engine", "NextPageAt", std::to_string(s.next_page_at));
  ini.Set("Engine", "PausedSince", std::to_string(s.paused_since));
  ini.Set("Engine", "Stopped", s.stopped ? "1" : "0");
  ini.Set("Engine", "JobPages", std::to_string(s.job_pages));
  ini.Set("Engine", "TotalPages", std::to_string(s.total_pages));
  ini.Set("Engine", "PaperEndReset", std::to_string(s.paper_end_reset));
  ini.Set("Engine", "ShownStatus", std::to_string(s.shown_status));
  std::string receiving;
  for (const ReceivingJob& r : s.receiving) {
    if (!receiving.empty()) receiving += ";";
    receiving += std::to_string(r.record) + "|" + std::to_string(r.pid) + "|" + (r.printing ? "1" : "0") +
                 "|" + (r.cancelled ? "1" : "0") + "|" + (r.page_arriving ? "1" : "0");
  }
  ini.Set("Engine", "Receiving", receiving);
  std::string queued;
  for (const PrintedPage& q : s.queued_pages) {
    if (!queued.empty()) queued += ";";
    std::string texts;
    for (const std::string& t : q.texts) {
      if (!texts.empty()) texts += ",";
      texts += HexText(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
    }
    queued += std::to_string(q.job) + "|" + std::to_string(q.page) + "|" + std::to_string(q.digest) + "|" + texts +
              "|" + std::to_string(q.bin);
  }
  ini.Set("Engine", "QueuedPages", queued);

  std::string cartridges;
  for (const Cartridge& c : s.cartridges) {
    if (!cartridges.empty()) cartridges += ";";
    cartridges += std::to_string(c.m1) + "|" + std::to_string(c.m2) + "|" + std::to_string(c.m3);
  }
  ini.Set("Ink", "Cartridges", cartridges);
  ini.Set("Ink", "Remain", std::to_string(s.ink_remain));
  ini.Set("Ink", "ReplaceFlags", std::to_string(s.replace_flags));
  ini.Set("Ink", "Info2", std::to_string(s.ink_info2));

  ini.Set("Paper", "Source", std::to_string(s.paper_source));
  ini.Set("Paper", "PathM2", std::to_string(s.paper_path_m2));
  ini.Set("Paper", "UpperWidth", std::to_string(s.upper_width));
  ini.Set("Paper", "LowerWidth", std::to_string(s.lower_width));
  ini.Set("Paper", "UpperMedia", std::to_string(s.upper_media));
  ini.Set("Paper", "LowerMedia", std::to_string(s.lower_media));
  ini.Set("Paper", "HeaterM1", std::to_string(s.heater_m1));
  ini.Set("Paper", "HeaterM2", std::to_string(s.heater_m2));
  ini.Set("Paper", "FormExchange", std::to_string(s.form_exchange));

  ini.Set("Information", "Options", HexText(s.options.data(), s.options.size()));
  ini.Set("Information", "CutPosition", std::to_string(s.cut_position));
  ini.Set("Information", "SleepInterval", std::to_string(s.sleep_interval));
  ini.Set("Information", "OverloadAlert", std::to_string(s.overload_alert));

  for (std::size_t h = 0; h < kHeadCount; ++h)
    ini.Set("Heads", "Head" + std::to_string(h + 1), HexText(s.head_data[h]));
  ini.Set("Heads", "Temperatures", JoinNumbers(s.head_temperatures));
  ini.Set("Heads", "HeaterTemperature", std::to_string(s.heater_temperature));
  ini.Set("Heads", "SensorInfo", HexText(s.sensor_info));
  for (const auto& [sensor, reads] : s.sensor_reads) ini.Set("SensorReads", std::to_string(sensor), std::to_string(reads));
  ini.Set("Panel", "Media", JoinNumbers(s.panel_media));

  for (const auto& [k, v] : s.settings) ini.Set("Settings", k, v);
  for (std::size_t i = 0; i < s.journal.size(); ++i) ini.Set("Journal", std::to_string(i), s.journal[i]);

  ini.Set("Queue", "NextJobId", std::to_string(s.next_job_id));
  ini.Set("Queue", "Attributes", std::to_string(s.queue_attributes));
  std::string jobs;
  for (const SpoolJob& j : s.jobs) {
    if (!jobs.empty()) jobs += ";";
    jobs += std::to_string(j.id) + "|" + std::to_string(j.pid) + "|" + (j.paused ? "1" : "0") + "|" +
            std::to_string(j.pages) + "|" +
            HexText(reinterpret_cast<const std::uint8_t*>(j.document.data()), j.document.size());
  }
  ini.Set("Queue", "Jobs", jobs);
  ini.Set("Records", "Next", std::to_string(s.next_record));
  return ini.Format();
}

void ParseState(std::string_view text, PrinterState* s) {
  IniDoc ini;
  ini.Parse(text);
  GetText(ini, "Printer", "Serial", &s->serial);
  GetText(ini, "Printer", "Firmware", &s->firmware);
  GetText(ini, "Printer", "IchFirmware", &s->ich_firmware);

  GetNum(ini, "Engine", "Mode", &s->mode);
  GetNum(ini, "Engine", "BusyUntil", &s->busy_until);
  GetNum(ini, "Engine", "BusyStatus", &s->busy_status);
  GetNum(ini, "Engine", "AfterBusyMode", &s->after_busy_mode);
  GetText(ini, "Engine", "DownFaults", &s->down_faults);
  GetNum(ini, "Engine", "StartupMode", &s->startup_mode);
  GetNum(ini, "Engine", "PendingPages", &s->pending_pages);
  GetNum(ini, "Engine", "NextPageAt", &s->next_page_at);
  GetNum(ini, "Engine", "PausedSince", &s->paused_since);
  GetNum(ini, "Engine", "PaperEndReset", &s->paper_end_reset);
  GetNum(ini, "Engine", "ShownStatus", &s->shown_status);
  int stopped = 0;
  GetNum(ini, "Engine", "Stopped", &stopped);
  s->stopped = stopped != 0;
  GetNum(ini, "Engine", "JobPages", &s->job_pages);
  GetNum(ini, "Engine", "TotalPages", &s->total_pages);
  if (auto v = ini.Get("Engine", "Receiving")) {
    s->receiving.clear();
    if (!v->empty())
      for (const std::string& item : Split(*v, ';')) {
        auto f = Split(item, '|');
        if (f.size() != 4 && f.size() != 5) continue;
        s->receiving.push_back({static_cast<std::uint32_t>(Num(f[0])), static_cast<std::int32_t>(Num(f[1])),
                                f[2] == "1", f[3] == "1", f.size() == 5 && f[4] == "1"});
      }
  }

  if (auto v = ini.Get("Engine", "QueuedPages")) {
    s->queued_pages.clear();
    if (!v->empty())
      for (const std::string& item : Split(*v, ';')) {
        auto f = Split(item, '|');
        if (f.size() != 4 && f.size() != 5) continue;
        PrintedPage q;
        q.job = static_cast<std::uint32_t>(Num(f[0]));
        q.page = static_cast<std::uint32_t>(Num(f[1]));
        q.digest = std::strtoull(f[2].c_str(), nullptr, 10);
        if (!f[3].empty())
          for (const std::string& hex : Split(f[3], ','))
            if (auto text = HexBytes(hex)) q.texts.emplace_back(text->begin(), text->end());
        if (f.size() == 5) q.bin = static_cast<std::uint8_t>(Num(f[4]));
        s->queued_pages.push_back(std::move(q));
      }
  }

  if (auto v = ini.Get("Ink", "Cartridges")) {
    auto items = Split(*v, ';');
    for (std::size_t i = 0; i < items.size() && i < s->cartridges.size(); ++i) {
      auto f = Split(items[i], '|');
      if (f.size() != 3) continue;
      s->cartridges[i] = {static_cast<std::uint8_t>(Num(f[0])), static_cast<std::uint8_t>(Num(f[1])),
                          static_cast<std::uint8_t>(Num(f[2]))};
    }
  }
  GetNum(ini, "Ink", "Remain", &s->ink_remain);
  GetNum(ini, "Ink", "ReplaceFlags", &s->replace_flags);
  GetNum(ini, "Ink", "Info2", &s->ink_info2);

  GetNum(ini, "Paper", "Source", &s->paper_source);
  GetNum(ini, "Paper", "PathM2", &s->paper_path_m2);
  GetNum(ini, "Paper", "UpperWidth", &s->upper_width);
  GetNum(ini, "Paper", "LowerWidth", &s->lower_width);
  GetNum(ini, "Paper", "UpperMedia", &s->upper_media);
  GetNum(ini, "Paper", "LowerMedia", &s->lower_media);
  GetNum(ini, "Paper", "HeaterM1", &s->heater_m1);
  GetNum(ini, "Paper", "HeaterM2", &s->heater_m2);
  GetNum(ini, "Paper", "FormExchange", &s->form_exchange);

  Bytes options;
  GetHex(ini, "Information", "Options", &options);
  if (options.size() == s->options.size()) std::copy(options.begin(), options.end(), s->options.begin());
  GetNum(ini, "Information", "CutPosition", &s->cut_position);
  GetNum(ini, "Information", "SleepInterval", &s->sleep_interval);
  GetNum(ini, "Information", "OverloadAlert", &s->overload_alert);

  for (std::size_t h = 0; h < kHeadCount; ++h) {
    std::string key = "Head" + std::to_string(h + 1);
    GetHex(ini, "Heads", key.c_str(), &s->head_data[h]);
  }
  if (auto v = ini.Get("Heads", "Temperatures")) {
    auto f = Split(*v, ',');
    for (std::size_t i = 0; i < f.size() && i < 6; ++i) s->head_temperatures[i] = static_cast<std::uint16_t>(Num(f[i]));
  }
  GetNum(ini, "Heads", "HeaterTemperature", &s->heater_temperature);
  GetHex(ini, "Heads", "SensorInfo", &s->sensor_info);
  for (const std::string& k : ini.Keys("SensorReads"))
    s->sensor_reads[static_cast<int>(Num(k))] = static_cast<std::uint32_t>(Num(ini.Get("SensorReads", k).value_or("0")));
  if (auto v = ini.Get("Panel", "Media")) {
    auto f = Split(*v, ',');
    for (std::size_t i = 0; i < f.size() && i < kPanelLeds; ++i) s->panel_media[i] = static_cast<int>(Num(f[i]));
  }

  for (const std::string& k : ini.Keys("Settings")) s->settings[k] = ini.Get("Settings", k).value_or("");
  if (!ini.Keys("Journal").empty()) {
    s->journal.clear();
    for (std::size_t i = 0; i < kJournalSize; ++i) {
      auto v = ini.Get("Journal", std::to_string(i));
      if (!v) break;
      s->journal.push_back(*v);
    }
  }

  GetNum(ini, "Queue", "NextJobId", &s->next_job_id);
  GetNum(ini, "Queue", "Attributes", &s->queue_attributes);
  if (auto v = ini.Get("Queue", "Jobs")) {
    s->jobs.clear();
    if (!v->empty())
      for (const std::string& item : Split(*v, ';')) {
        auto f = Split(item, '|');
        if (f.size() != 5) continue;
        SpoolJob j;
        j.id = static_cast<std::uint32_t>(Num(f[0]));
        j.pid = static_cast<std::int32_t>(Num(f[1]));
        j.paused = f[2] == "1";
        j.pages = static_cast<std::uint32_t>(Num(f[3]));
        if (auto doc = HexBytes(f[4])) j.document.assign(doc->begin(), doc->end());
        s->jobs.push_back(std::move(j));
      }
  }
  GetNum(ini, "Records", "Next", &s->next_record);
}

std::uint32_t NvramValue(const Bytes& nvram, std::size_t address, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size && i < 4 && address + i < nvram.size(); ++i)
    v |= static_cast<std::uint32_t>(nvram[address + i]) << (8 * i);
  return v;
}

void SetNvramValue(Bytes* nvram, std::size_t address, std::size_t size, std::uint32_t value) {
  for (std::size_t i = 0; i < size && i < 4 && address + i < nvram->size(); ++i)
    (*nvram)[address + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace qm_emu
