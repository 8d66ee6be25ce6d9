// The printer state machine: every request in every state against the
// transition table written out by state names, the rules of the requests
// decided in code, the requester rules and the event counter.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "printhub/unit/printer_status_ctrl.h"

namespace {

// The result of every refused request, whether the state, the requester or the request number is
// at fault. TransitionText also takes it in place of a next state.
constexpr int kReject = -8004;

// A state is a combination of these flags. OffLine is 0, the absence of all of them, so it means
// something only when it stands alone. EventOccurs is the sign bit of an int, hence the cast, and
// states that carry it are negative numbers: compare them for equality or test bits, not by size.
const std::map<std::string, int> kBits = {
    {"OffLine", 0},          {"WaitingStartWork", 0x1}, {"StartingWork", 0x2}, {"ClosingWork", 0x4},
    {"Printable", 0x10},     {"ReceivingData", 0x20},   {"Printing", 0x40},    {"ForcePrinting", 0x80},
    {"Pausing", 0x100},      {"Maintaining", 0x40000000},
    {"EventOccurs", static_cast<int>(0x80000000u)},
};

// Strips spaces only, which is enough for the gaps the table text leaves after commas.
std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ORs the named flags together: "ReceivingData+Printing" gives 0x20 | 0x40 = 0x60. A misspelt name
// makes at() throw, so a typing error in the table fails the test instead of quietly becoming
// another state.
int State(const std::string& text) {
  int state = 0;
  std::stringstream in(Trim(text));
  for (std::string part; std::getline(in, part, '+');) state |= kBits.at(Trim(part));
  return state;
}

std::vector<int> States(const std::string& list) {
  std::vector<int> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) out.push_back(State(item));
  return out;
}

// "A, B -> C; unchanged: D, E" as a map from current to next state.
std::map<int, int> Row(const std::string& text) {
  std::map<int, int> row;
  std::size_t at = 0;
  while (at < text.size()) {
    // Groups are separated by a semicolon and a space. The last group has no separator and runs to
    // the end of the text; at then lands beyond the size, which ends the loop.
    std::size_t end = text.find("; ", at);
    if (end == std::string::npos) end = text.size();
    std::string group = text.substr(at, end - at);
    at = end + 2;
    // A prefix test, as rfind from position 0 can match only at the start. The 11 below is the
    // length of that prefix.
    if (group.rfind("unchanged: ", 0) == 0) {
      for (int s : States(group.substr(11))) row[s] = s;
      continue;
    }
    // Any group without the prefix needs an arrow; the 4 skips the arrow with its two spaces.
    // Several states on the left share the one target, and a state listed twice in a row keeps the
    // later entry.
    std::size_t arrow = group.find(" -> ");
    int next = State(group.substr(arrow + 4));
    for (int s : States(group.substr(0, arrow))) row[s] = next;
  }
  return row;
}

struct TableRow {
  int request;
  const char* transitions;
};

// A state that a row does not name must be refused for that request, so leaving one out is a
// statement too. Requests 7 and 10 have no row because RuleRequestsInEveryState computes their
// result, and 17 and 18 because their outcome depends on the event counter. A state added here
// also widens the set that the other rows and the rule test run through.
const TableRow kRows[] = {
    {0, "OffLine -> WaitingStartWork"},
    {1, "WaitingStartWork -> StartingWork"},
    {2, "unchanged: StartingWork"},
    {3, "StartingWork -> Printable; StartingWork+EventOccurs -> Printable+EventOccurs; unchanged: WaitingStartWork, ClosingWork, Printable, ReceivingData, Printing, Printing+ForcePrinting, Pausing, ReceivingData+Printing, ReceivingData+Printing+ForcePrinting, ReceivingData+Pausing, Printable+Maintaining, Pausing+Maintaining"},
    {4, "Printable -> ReceivingData; Printing -> ReceivingData+Printing; Printing+ForcePrinting -> ReceivingData+Printing+ForcePrinting; Pausing -> ReceivingData+Pausing; Printable+Maintaining -> ReceivingData+Maintaining"},
    {5, "unchanged: ReceivingData, ReceivingData+Printing, ReceivingData+Printing+ForcePrinting, ReceivingData+Pausing, ReceivingData+Maintaining, ReceivingData+Printing+Maintaining"},
    {6, "Printable -> Printing; ReceivingData -> ReceivingData+Printing; Printable+Maintaining -> Printing+Maintaining; ReceivingData+Maintaining -> ReceivingData+Printing+Maintaining; unchanged: Printing, Printing+ForcePrinting, ReceivingData+Printing, ReceivingData+Printing+ForcePrinting, Printing+Maintaining, Printing+ForcePrinting+Maintaining"},
    {8, "Printing, Printing+ForcePrinting, Pausing -> Printable; ReceivingData+Printing, ReceivingData+Printing+ForcePrinting, ReceivingData+Pausing -> ReceivingData; Printing+Maintaining, Printing+ForcePrinting+Maintaining, Pausing+Maintaining -> Printable+Maintaining; Printing+EventOccurs, Printing+ForcePrinting+EventOccurs, Pausing+EventOccurs -> Printable+EventOccurs; Printing+Maintaining+EventOccurs, Printing+ForcePrinting+Maintaining+EventOccurs, Pausing+Maintaining+EventOccurs -> Printable+Maintaining+EventOccurs; ReceivingData+Printing+EventOccurs, ReceivingData+Printing+ForcePrinting+EventOccurs, ReceivingData+Pausing+EventOccurs -> ReceivingData+EventOccurs; ReceivingData+Printing+Maintaining, ReceivingData+Printing+ForcePrinting+Maintaining, ReceivingData+Pausing+Maintaining -> ReceivingData+Maintaining; ReceivingData+Printing+Maintaining+EventOccurs, ReceivingData+Printing+ForcePrinting+Maintaining+EventOccurs, ReceivingData+Pausing+Maintaining+EventOccurs -> ReceivingData+Maintaining+EventOccurs; unchanged: Printable, Printable+Maintaining, Printable+EventOccurs"},
    {9, "Printable, Printing -> Printing+ForcePrinting; ReceivingData, ReceivingData+Printing -> ReceivingData+Printing+ForcePrinting; ReceivingData+Maintaining -> ReceivingData+Printing+Maintaining; unchanged: Printing+ForcePrinting, ReceivingData+Printing+ForcePrinting, Printing+ForcePrinting+Maintaining; Printable+Maintaining -> WaitingStartWork"},
    {11, "Printing, Printing+ForcePrinting, Pausing -> Printable; ReceivingData+Printing, ReceivingData+Printing+ForcePrinting, ReceivingData+Pausing -> ReceivingData; Printing+EventOccurs, Printing+ForcePrinting+EventOccurs -> Printable+EventOccurs; ReceivingData+Printing+EventOccurs, ReceivingData+Printing+ForcePrinting+EventOccurs -> ReceivingData+EventOccurs; Printing+Maintaining, Printing+ForcePrinting+Maintaining -> Printable+Maintaining; ReceivingData+Printing+Maintaining, ReceivingData+Printing+ForcePrinting+Maintaining -> ReceivingData+Maintaining; Printing+Maintaining+EventOccurs, Printing+ForcePrinting+Maintaining+EventOccurs -> Printable+Maintaining+EventOccurs; ReceivingData+Printing+Maintaining+EventOccurs, ReceivingData+Printing+ForcePrinting+Maintaining+EventOccurs -> ReceivingData+Maintaining+EventOccurs; unchanged: ReceivingData, ReceivingData+Maintaining, ReceivingData+Maintaining+EventOccurs"},
    {12, "Printable -> Printable+Maintaining; Pausing -> Pausing+Maintaining; Printable+EventOccurs -> Printable+Maintaining+EventOccurs; ReceivingData+EventOccurs -> ReceivingData+Maintaining+EventOccurs; ReceivingData+Printing+EventOccurs -> ReceivingData+Printing+Maintaining+EventOccurs; ReceivingData+Printing+ForcePrinting+EventOccurs -> ReceivingData+Printing+ForcePrinting+Maintaining+EventOccurs; ReceivingData+Pausing+EventOccurs -> ReceivingData+Pausing+Maintaining+EventOccurs; Printing+EventOccurs -> Printing+Maintaining+EventOccurs; Printing+ForcePrinting+EventOccurs -> Printing+ForcePrinting+Maintaining+EventOccurs"},
    {13, "unchanged: StartingWork, ClosingWork, ClosingWork+EventOccurs, Printable+Maintaining, Pausing+Maintaining, Printable+Maintaining+EventOccurs, ReceivingData+Maintaining+EventOccurs, ReceivingData+Printing+Maintaining+EventOccurs, ReceivingData+Printing+ForcePrinting+Maintaining+EventOccurs, ReceivingData+Pausing+Maintaining+EventOccurs, Printing+Maintaining+EventOccurs, Printing+ForcePrinting+Maintaining+EventOccurs"},
    {14, "Printable+Maintaining -> ClosingWork; Printable+Maintaining+EventOccurs -> ClosingWork+EventOccurs"},
    {15, "unchanged: ClosingWork, ClosingWork+EventOccurs"},
    {16, "ClosingWork, ClosingWork+EventOccurs -> WaitingStartWork; Printable+Maintaining -> Printable; Printing+Maintaining -> Printing; Printing+ForcePrinting+Maintaining -> Printing+ForcePrinting; ReceivingData+Maintaining -> ReceivingData; ReceivingData+Printing+Maintaining -> ReceivingData+Printing; ReceivingData+Printing+ForcePrinting+Maintaining -> ReceivingData+Printing+ForcePrinting; Pausing+Maintaining -> Pausing; Printable+Maintaining+EventOccurs -> Printable+EventOccurs; ReceivingData+Maintaining+EventOccurs -> ReceivingData+EventOccurs; ReceivingData+Printing+Maintaining+EventOccurs -> ReceivingData+Printing+EventOccurs; ReceivingData+Printing+ForcePrinting+Maintaining+EventOccurs -> ReceivingData+Printing+ForcePrinting+EventOccurs; ReceivingData+Pausing+Maintaining+EventOccurs -> ReceivingData+Pausing+EventOccurs; Printing+Maintaining+EventOccurs -> Printing+EventOccurs; Printing+ForcePrinting+Maintaining+EventOccurs -> Printing+ForcePrinting+EventOccurs; unchanged: WaitingStartWork, StartingWork, Printable, ReceivingData, Printing, Printing+ForcePrinting, Pausing, ReceivingData+Printing, ReceivingData+Printing+ForcePrinting, ReceivingData+Pausing"},

};

// Every state the table names, and OffLine.
std::set<int> AllStates() {
  // Both sides of each transition are collected, so states that can only be reached, never left,
  // by a row are tested as well.
  std::set<int> all{0};
  for (const TableRow& r : kRows)
    for (const auto& [from, to] : Row(r.transitions)) {
      all.insert(from);
      all.insert(to);
    }
  return all;
}

// Crosses each row with every known state, so refusals are checked as thoroughly as transitions.
TEST(PrinterStatusCtrl, TableHoldsRowByRow) {
  const std::set<int> states = AllStates();
  for (const TableRow& r : kRows) {
    const std::map<int, int> row = Row(r.transitions);
    for (int state : states) {
      // A fresh machine for each pair keeps the requester and event counter of one request from
      // influencing the next.
      CPrinterStatusCtrl machine;
      machine.SetStatus(state);
      auto hit = row.find(state);
      int result = machine.UpdateStatus(r.request, 0);
      // Puts the request and the expected transition in readable form into any failure message.
      SCOPED_TRACE(CPrinterStatusCtrl::TransitionText(r.request, state, hit == row.end() ? kReject : hit->second));
      if (hit == row.end()) {
        EXPECT_EQ(result, kReject);
        // A refused request must leave the state as it was.
        EXPECT_EQ(machine.GetStatus(), state);
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(machine.GetStatus(), hit->second);
      }
    }
  }
}

// CompleteSendPrintData and CancelProductPrint are decided by rule.
TEST(PrinterStatusCtrl, RuleRequestsInEveryState) {
  for (int state : AllStates()) {
    SCOPED_TRACE(state);
    CPrinterStatusCtrl machine;
    machine.SetStatus(state);
    int expect = state;
    // The rule for request 7: drop ReceivingData, and add Printable unless the printer is
    // printing, force printing or pausing. So 0x20 becomes 0x10, 0x60 becomes 0x40 and 0x40000020
    // becomes 0x40000010. A state without ReceivingData is accepted and stays the same.
    if (state & 0x20) {
      expect = state & ~0x20;
      if (!(state & (0x40 | 0x80 | 0x100))) expect |= 0x10;
    }
    // Only OffLine ends up here, since 0x20 alone turns into 0x10 and not into 0.
    if (expect == 0) {
      EXPECT_EQ(machine.UpdateStatus(7, 0), kReject);
      EXPECT_EQ(machine.GetStatus(), state);
    } else {
      EXPECT_EQ(machine.UpdateStatus(7, 0), 0);
      EXPECT_EQ(machine.GetStatus(), expect);
    }
    // Request 7 may have moved the machine, so the state is put back before request 10, which is
    // accepted everywhere but OffLine and changes nothing.
    machine.SetStatus(state);
    EXPECT_EQ(machine.UpdateStatus(10, 0), state == 0 ? kReject : 0);
    EXPECT_EQ(machine.GetStatus(), state);
  }
}

TEST(PrinterStatusCtrl, UnknownRequestsAreRejected) {
  // 18 is the highest known request, so 19 is the first number past the end and -1 the one before
  // the start.
  for (int request : {-1, 19, 1000}) {
    CPrinterStatusCtrl machine;
    machine.SetStatus(0x10);
    EXPECT_EQ(machine.UpdateStatus(request, 0), kReject);
    EXPECT_EQ(machine.GetStatus(), 0x10);
  }
  // The last argument is either the reject code, printed as an error name, or the next state,
  // printed by its name. The spaces at both ends are part of the expected text.
  EXPECT_EQ(CPrinterStatusCtrl::TransitionText(19, 0x10, kReject),
            "  >> RequestID = !Unknown! : Printable -> ZELERROR_PS_REJECT_REQUEST!! ");
  EXPECT_EQ(CPrinterStatusCtrl::TransitionText(0, 0, 1), "  >> RequestID = BootSystem : OffLine -> WaitingStartWork ");
}

TEST(PrinterStatusCtrl, CheckupHoldsTheClient) {
  constexpr std::uint32_t A = 0x0A000001, B = 0x0A000002;
  CPrinterStatusCtrl machine;
  EXPECT_EQ(machine.UpdateStatus(0, 0), 0);
  EXPECT_EQ(machine.UpdateStatus(0, 0), kReject);  // booted once only
  EXPECT_EQ(machine.UpdateStatus(1, A), 0);
  // Request 1 records its sender, and until request 3 completes the start-up that client alone may
  // go on.
  EXPECT_EQ(machine.GetRequester(), A);
  // Refused because of the sender alone: the table accepts request 2 in StartingWork, as the same
  // call from A shows two lines down.
  EXPECT_EQ(machine.UpdateStatus(2, B), kReject);
  EXPECT_EQ(machine.GetStatus(), 0x2);
  EXPECT_EQ(machine.UpdateStatus(2, A), 0);
  EXPECT_EQ(machine.UpdateStatus(3, A), 0);
  EXPECT_EQ(machine.GetStatus(), 0x10);
  // Reaching Printable releases the client, so any other may make the next request.
  EXPECT_EQ(machine.GetRequester(), 0u);
}

TEST(PrinterStatusCtrl, ProductRoadAndRequesters) {
  constexpr std::uint32_t A = 7, B = 8;
  CPrinterStatusCtrl machine;
  machine.SetStatus(0x10);
  EXPECT_EQ(machine.UpdateStatus(4, A), 0);
  // A reserved the transfer with request 4, so data from B is refused.
  EXPECT_EQ(machine.UpdateStatus(5, B), kReject);
  EXPECT_EQ(machine.UpdateStatus(5, A), 0);
  // Requester 0 gets through although A still holds the transfer, so printing can start while data
  // is arriving: 0x20 becomes 0x60.
  EXPECT_EQ(machine.UpdateStatus(6, 0), 0);
  EXPECT_EQ(machine.GetStatus(), 0x60);
  EXPECT_EQ(machine.UpdateStatus(7, A), 0);
  EXPECT_EQ(machine.GetStatus(), 0x40);  // Printable is not added while printing
  // The end of the data releases A even though printing goes on.
  EXPECT_EQ(machine.GetRequester(), 0u);
  EXPECT_EQ(machine.UpdateStatus(8, 0), 0);
  EXPECT_EQ(machine.GetStatus(), 0x10);

  // Reservation during maintenance: only from the maintaining client.
  EXPECT_EQ(machine.UpdateStatus(12, A), 0);
  EXPECT_EQ(machine.UpdateStatus(4, B), kReject);
  EXPECT_EQ(machine.UpdateStatus(4, A), 0);
  // ReceivingData replaces Printable while the Maintaining bit stays: 0x40000010 becomes
  // 0x40000020.
  EXPECT_EQ(machine.GetStatus(), 0x40000020);
  EXPECT_EQ(machine.UpdateStatus(7, A), 0);
  EXPECT_EQ(machine.GetStatus(), 0x40000010);
  // Outside maintenance the same request 7 released the client, as seen above. Here the hold lasts
  // until request 16 ends the maintenance.
  EXPECT_EQ(machine.GetRequester(), A);  // kept while maintaining
  EXPECT_EQ(machine.UpdateStatus(16, A), 0);
  EXPECT_EQ(machine.GetStatus(), 0x10);
  EXPECT_EQ(machine.GetRequester(), 0u);
}

TEST(PrinterStatusCtrl, StartMaintenanceWhileAnotherClientSendsData) {
  constexpr std::uint32_t A = 7, B = 8;
  CPrinterStatusCtrl machine;
  machine.SetStatus(0x10);
  ASSERT_EQ(machine.UpdateStatus(4, A), 0);
  // The event is needed for the test: the table allows request 12 from ReceivingData only together
  // with EventOccurs. Without it A would be refused as well, and B's refusal would prove nothing
  // about requesters.
  ASSERT_EQ(machine.UpdateStatus(17, 0), 0);
  const int state = machine.GetStatus();
  EXPECT_EQ(machine.UpdateStatus(12, B), kReject);
  EXPECT_EQ(machine.GetStatus(), state);
  EXPECT_EQ(machine.GetRequester(), A);
  EXPECT_EQ(machine.UpdateStatus(12, A), 0);
  // EventOccurs, Maintaining and ReceivingData together: 0x80000000 + 0x40000000 + 0x20.
  EXPECT_EQ(machine.GetStatus(), static_cast<int>(0xC0000020u));
}

TEST(PrinterStatusCtrl, EventCounter) {
  CPrinterStatusCtrl machine;
  machine.SetStatus(0x10);
  // Each request 17 adds one to the count, while the state shows just a single flag however many
  // events are open.
  EXPECT_EQ(machine.UpdateStatus(17, 0), 0);
  EXPECT_EQ(machine.UpdateStatus(17, 0), 0);
  EXPECT_EQ(machine.GetStatus(), static_cast<int>(0x80000010u));
  // While an event is open, reserving, sending data, starting to print and forcing a print are all
  // refused in this state; request 10 still passes.
  for (int request : {4, 5, 6, 9}) EXPECT_EQ(machine.UpdateStatus(request, 0), kReject) << request;
  EXPECT_EQ(machine.UpdateStatus(10, 0), 0);
  EXPECT_EQ(machine.UpdateStatus(18, 0), 0);
  // One of the two events is still open, so the flag stays; the second request 18 clears it.
  EXPECT_EQ(machine.GetStatus(), static_cast<int>(0x80000010u));
  EXPECT_EQ(machine.UpdateStatus(18, 0), 0);
  EXPECT_EQ(machine.GetStatus(), 0x10);
  // With no event left to end, request 18 is refused and the count cannot drop below zero.
  EXPECT_EQ(machine.UpdateStatus(18, 0), kReject);

  machine.UpdateStatus(17, 0);
  machine.ClearEventCounter();
  // ClearEventCounter resets the count and leaves the state alone, so EventOccurs remains set and
  // request 18, finding nothing to count down, is refused.
  EXPECT_EQ(machine.GetStatus(), static_cast<int>(0x80000010u));
  EXPECT_EQ(machine.UpdateStatus(18, 0), kReject);
}

TEST(PrinterStatusCtrl, RejectAllAndOffLine) {
  CPrinterStatusCtrl machine;
  machine.SetStatus(0x10);
  // Sets up a requester, and the next line an open event, so that there is something for
  // SetStatus(0) to clear further down.
  machine.UpdateStatus(4, 5);
  machine.UpdateStatus(17, 0);
  machine.SetRejectAllRequests(true);
  // Covers all known requests, sent by the client that holds the transfer, so the switch outranks
  // both the table and the requester rule.
  for (int request = 0; request <= 18; ++request) EXPECT_EQ(machine.UpdateStatus(request, 5), kReject);
  machine.SetRejectAllRequests(false);
  // Going OffLine also forgets the requester and the open event, and the machine can then be
  // booted afresh with request 0.
  machine.SetStatus(0);
  EXPECT_EQ(machine.GetRequester(), 0u);
  EXPECT_EQ(machine.UpdateStatus(18, 0), kReject);  // counter cleared
  EXPECT_EQ(machine.UpdateStatus(0, 0), 0);
}

}  // namespace
