#include "printhub/unit/printer_status_ctrl.h"

#include <initializer_list>
#include <utility>

#include "common/errors.h"
#include "common/trace.h"

namespace {

constexpr int kReject = zel::ZELERROR_PS_REJECT_REQUEST;
constexpr int kEnd = -1;

constexpr int W = PSState_WaitingStartWork;
constexpr int S = PSState_StartingWork;
constexpr int C = PSState_ClosingWork;
constexpr int P = PSState_Printable;
constexpr int R = PSState_ReceivingData;
constexpr int G = PSState_Printing;
constexpr int F = PSState_ForcePrinting;
constexpr int U = PSState_Pausing;
constexpr int M = PSState_Maintaining;
constexpr int E = PSState_EventOccurs;

struct Row {
  int request;
  std::initializer_list<int> pairs;  // current, next, ... ended by -1
};

// Requests 7 and 10 are decided by rule; 17 and 18 have no row.
const Row kTable[] = {
    {0, {0, W, kEnd}},
    {1, {W, S, kEnd}},
    {2, {S, S, kEnd}},
    {3, {S, P, S | E, P | E, W, W, C, C, P, P, R, R, G, G, G | F, G | F, U, U, R | G, R | G, R | G | F, R | G | F,
         R | U, R | U, P | M, P | M, U | M, U | M, kEnd}},
    {4, {P, R, G, R | G, G | F, R | G | F, U, R | U, P | M, R | M, kEnd}},
    {5, {R, R, R | G, R | G, R | G | F, R | G | F, R | U, R | U, R | M, R | M, R | G | M, R | G | M, kEnd}},
    {6, {P, G, R, R | G, P | M, G | M, R | M, R | G | M, G, G, G | F, G | F, R | G, R | G, R | G | F, R | G | F,
         G | M, G | M, G | F | M, G | F | M, kEnd}},
    {7, {kEnd}},
    {8, {G, P, G | F, P, U, P,
         R | G, R, R | G | F, R, R | U, R,
         G | M, P | M, G | F | M, P | M, U | M, P | M,
         G | E, P | E, G | F | E, P | E, U | E, P | E,
         G | M | E, P | M | E, G | F | M | E, P | M | E, U | M | E, P | M | E,
         R | G | E, R | E, R | G | F | E, R | E, R | U | E, R | E,
         R | G | M, R | M, R | G | F | M, R | M, R | U | M, R | M,
         R | G | M | E, R | M | E, R | G | F | M | E, R | M | E, R | U | M | E, R | M | E,
         P, P, P | M, P | M, P | E, P | E, kEnd}},
    // Printable+Maintaining is listed twice in this row; the later pair
    // (accepted, to WaitingStartWork) is the one in force.
    {9, {P, G | F, G, G | F, R, R | G | F, R | G, R | G | F, R | M, R | G | M, G | F, G | F, R | G | F, R | G | F,
         G | F | M, G | F | M, P | M, kReject, P | M, W, kEnd}},
    {10, {kEnd}},
    {11, {G, P, G | F, P, U, P,
          R | G, R, R | G | F, R, R | U, R,
          G | E, P | E, G | F | E, P | E,
          R | G | E, R | E, R | G | F | E, R | E,
          G | M, P | M, G | F | M, P | M,
          R | G | M, R | M, R | G | F | M, R | M,
          G | M | E, P | M | E, G | F | M | E, P | M | E,
          R | G | M | E, R | M | E, R | G | F | M | E, R | M | E,
          R, R, R | M, R | M, R | M | E, R | M | E, kEnd}},
    {12, {P, P | M, U, U | M, P | E, P | M | E, R | E, R | M | E, R | G | E, R | G | M | E, R | G | F | E,
          R | G | F | M | E, R | U | E, R | U | M | E, G | E, G | M | E, G | F | E, G | F | M | E, kEnd}},
    {13, {S, S, C, C, C | E, C | E, P | M, P | M, U | M, U | M, P | M | E, P | M | E, R | M | E, R | M | E,
          R | G | M | E, R | G | M | E, R | G | F | M | E, R | G | F | M | E, R | U | M | E, R | U | M | E,
          G | M | E, G | M | E, G | F | M | E, G | F | M | E, kEnd}},
    {14, {P | M, C, P | M | E, C | E, kEnd}},
    {15, {C, C, C | E, C | E, kEnd}},
    {16, {C, W, C | E, W, P | M, P, G | M, G, G | F | M, G | F, R | M, R, R | G | M, R | G, R | G | F | M, R | G | F,
          U | M, U, P | M | E, P | E, R | M | E, R | E, R | G | M | E, R | G | E, R | G | F | M | E, R | G | F | E,
          R | U | M | E, R | U | E, G | M | E, G | E, G | F | M | E, G | F | E,
          W, W, S, S, P, P, R, R, G, G, G | F, G | F, U, U, R | G, R | G, R | G | F, R | G | F, R | U, R | U, kEnd}},
};

const char* const kRequestLabels[] = {
    "BootSystem : ",           "StartCheckup : ",         "ExecuteCheckup : ",     "TerminateCheckup : ",
    "ReserveSendPrintData : ", "RequestProductPrint : ",  "StartProductPrint : ",  "CompleteSendPrintData : ",
    "CompleteProductPrint : ", "ForcePrinting : ",        "CancelProductPrint : ", "CompleteCancel : ",
    "StartMaintenance : ",     "ExecuteMaintenance : ",   "MechanismShutdown : ",  "SystemShutdown : ",
    "TerminateMaintenance : ", "EventOccurs : ",          "ReplyEvent : ",
};

const std::pair<int, const char*> kStateNames[] = {
    {W, "WaitingStartWork "}, {S, "StartingWork "}, {C, "ClosingWork "},  {P, "Printable "},
    {R, "ReceivingData "},    {G, "Printing "},     {F, "ForcePrinting "}, {U, "Pausing "},
    {M, "Maintaining "},      {E, "EventOccurs "},
};

std::string StateText(int state) {
  if (state == 0) return "OffLine ";
  std::string text;
  for (const auto& [bit, name] : kStateNames)
    if (state & bit) text += name;
  return text;
}

bool AllowedWithEvent(int request) {
  switch (request) {
    case 3: case 7: case 8: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
      return true;
    default:
      return false;
  }
}

}  // namespace

CPrinterStatusCtrl::CPrinterStatusCtrl() {
  for (const Row& row : kTable) {
    auto& map = m_mapTable[row.request];
    for (auto it = row.pairs.begin(); it != row.pairs.end() && *it != kEnd; it += 2) map[*it] = *(it + 1);
  }
}

std::string CPrinterStatusCtrl::TransitionText(int request, int current, int next) {
  std::string text = "  >> RequestID = ";
  text += (request >= 0 && request <= 18) ? kRequestLabels[request] : "!Unknown! : ";
  text += StateText(current);
  text += "-> ";
  text += next == kReject ? "ZELERROR_PS_REJECT_REQUEST!! " : StateText(next);
  return text;
}

void CPrinterStatusCtrl::OutputStateTransition(int request, int current, int next) const {
  ZEL_TRACE_MSG("CPrinterStatusCtrl::OutputStateTransition", "in: %s",
                TransitionText(request, current, next).c_str());
}

int CPrinterStatusCtrl::NextState(int request, int current) const {
  auto row = m_mapTable.find(request);
  if (row == m_mapTable.end()) return 0;
  auto hit = row->second.find(current);
  return hit == row->second.end() ? 0 : hit->second;
}

int CPrinterStatusCtrl::UpdateStatus(int request, std::uint32_t requester) {
  std::lock_guard lk(m_Lock);
  if (m_bRejectAll) return kReject;
  const int current = m_nStatus;
  if (request == 17) {
    ++m_nEventCounter;
    OutputStateTransition(request, current, current | E);
    m_nStatus = current | E;
    return zel::ZELERROR_NO_ERROR;
  }
  if (request == 18) {
    if (m_nEventCounter == 0) {
      OutputStateTransition(request, current, kReject);
      return kReject;
    }
    if (--m_nEventCounter == 0) {
      OutputStateTransition(request, current, current & ~E);
      m_nStatus = current & ~E;
    } else {
      ZEL_TRACE_MSG("CPrinterStatusCtrl::UpdateStatus", "m_nEventCounter=%d", m_nEventCounter);
    }
    return zel::ZELERROR_NO_ERROR;
  }
  if ((current & E) && !AllowedWithEvent(request)) {
    OutputStateTransition(request, current, kReject);
    return kReject;
  }
  int next;
  if (request == 4) {
    if ((current & M) && (current & P) && requester != m_nRequester) return kReject;
    next = NextState(request, current);
  } else if (request == 7) {
    next = current;
    if (current & R) {
      next = current & ~R;
      if (!(current & (G | F | U))) next |= P;
    }
  } else if (request == 10) {
    next = current;
  } else {
    next = NextState(request, current);
  }
  OutputStateTransition(request, current, next);
  if (next == kReject || next == 0) return kReject;

  switch (request) {
    case 12:
      if ((current & R) && m_nRequester != 0 && m_nRequester != requester) {
        ZEL_TRACE_MSG("CPrinterStatusCtrl::UpdateStatus", "Reject start maintenance : nCurClientIP=%u, nClientID=%u",
                      static_cast<unsigned>(m_nRequester), requester);
        return kReject;
      }
      [[fallthrough]];
    case 1:
    case 4:
      m_nRequester = requester;
      break;
    case 2: case 3: case 5: case 7: case 13: case 14: case 15: case 16:
      if (requester != m_nRequester) return kReject;
      if ((request == 3 || request == 7 || request == 16) && !(next & M) && !(request == 16 && (next & R)))
        m_nRequester = 0;
      break;
    default:
      break;
  }
  m_nStatus = next;
  return zel::ZELERROR_NO_ERROR;
}

bool CPrinterStatusCtrl::InCheckupOf(std::uint32_t requester) const {
  std::lock_guard lk(m_Lock);
  return !m_bRejectAll && (m_nStatus & ~E) == PSState_StartingWork && requester == m_nRequester;
}

void CPrinterStatusCtrl::SetStatus(int state) {
  std::lock_guard lk(m_Lock);
  m_nStatus = state;
  if (state == PSState_OffLine) {
    m_nEventCounter = 0;
    m_nRequester = 0;
  }
}

void CPrinterStatusCtrl::SetRejectAllRequests(bool reject) {
  std::lock_guard lk(m_Lock);
  m_bRejectAll = reject;
}

void CPrinterStatusCtrl::ClearEventCounter() {
  std::lock_guard lk(m_Lock);
  m_nEventCounter = 0;
}
