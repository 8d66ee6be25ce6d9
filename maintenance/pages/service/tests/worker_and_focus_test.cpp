// The nozzle-check worker over the control PC (the check's end posted to
// the page, nothing posted without a bridge) and the focused-child lookup
// of the layer's windows.
#include <thread>

#include "maintenance/core/tests/bridge_windows.h"
#include "maintenance/pages/nozzle_check_worker.h"
#include "maintenance/pages/page_base.h"
#include "maintenance/pages/nozzle_check_worker.h"
#include "maintenance/pages/service/tests/service_host.h"

namespace {

using namespace servicetest;

// Runs the nozzle-check worker on a thread of its own while the test's thread pumps messages, and
// moves the focus among nested windows to see which one the lookup reports. The worker's end
// message is counted in the probe's shared list, which is read under its mutex; the results are
// compared only after the thread has been joined.
int EndMessages(ui::HWND window) {
  bridgetest::Probe& p = bridgetest::TheProbe();
  std::lock_guard lk(p.mutex);
  int n = 0;
  for (const auto& r : p.got)
    if (r.window == window && r.message == carepanel::UM_NOZZLE_SEARCH_END) ++n;
  return n;
}

TEST_F(ServiceHost, TheNozzleCheckWorkerPostsItsEndWithTheChecksResult) {
  ASSERT_NO_FATAL_FAILURE(carepaneltest::PrinterWithInksAndRolls());
  SetEmulator([](qm_emu::ControlSettings& s) { s.operation_ms = 50; });
  ASSERT_NO_FATAL_FAILURE(PolledPrinterWithApi64());
  ASSERT_NO_FATAL_FAILURE(LoadCarePanel(0));
  const ui::HWND page = bridgetest::ProbeWindow();
  ASSERT_NE(page, nullptr);
  // The maintenance lock, as the printer's information window holds it.
  ASSERT_EQ(bridge_->m_pfnZEL_ClientLock(static_cast<std::uint32_t>(P()), 3), 0);

  carepanel::NozzleCheckThreadData data;
  data.pBridge = bridge_.get();
  data.hWindow = page;
  data.nPrinterID = P();
  // A value the check is not expected to give, so the 0 found later shows that the worker wrote
  // its result.
  data.nResult = 12345;
  int rc = -1;
  // The thread uses rc and data by reference, so both must outlive it and are read only after
  // join.
  std::thread worker([&] { rc = carepanel::NozzleCheckWorker(&data); });
  // The page's thread goes on handling its messages meanwhile.
  ASSERT_TRUE(PumpUntil([&] { return EndMessages(page) == 1; }, 120s));
  worker.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(data.nResult, 0);

  // Without a bridge (or a block): -1004 and nothing posted.
  carepanel::NozzleCheckThreadData lone;
  lone.hWindow = page;
  // Has to be still 7 afterwards: without a bridge the worker leaves the block's result alone.
  lone.nResult = 7;
  std::thread second([&] { rc = carepanel::NozzleCheckWorker(&lone); });
  second.join();
  EXPECT_EQ(rc, -1004);
  EXPECT_EQ(lone.nResult, 7);
  EXPECT_EQ(carepanel::NozzleCheckWorker(nullptr), -1004);
  // Gives a wrongly posted message time to arrive; the count must stay at the 1 from the first
  // run.
  Pump(200ms);
  EXPECT_EQ(EndMessages(page), 1);
  // Releases the lock taken above with the same printer and the same second argument, 3.
  bridge_->m_pfnZEL_ClientUnlock(static_cast<std::uint32_t>(P()), 3);
  ui::DestroyWindow(page);
}

// The lookup returns the focused window's object only when that window's immediate parent is the
// one asked about. The windows are nested three deep, so the same focus can be looked up from two
// levels: with the grandchild focused, the child finds it and the parent gets null.
TEST(FocusedChild, OnlyADirectChildWithItsObjectCounts) {
  ui::RegisterPredefinedClasses();
  ui::CWnd parent, child, grandchild;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"parent", ui::WS_POPUP | ui::WS_VISIBLE, ui::RECT{0, 0, 200, 200},
                              nullptr, 0));
  ASSERT_TRUE(child.CreateEx(0, u"Edit", u"", ui::WS_CHILD | ui::WS_VISIBLE, ui::RECT{0, 0, 100, 20}, &parent, 11));
  ASSERT_TRUE(grandchild.CreateEx(0, u"Edit", u"", ui::WS_CHILD | ui::WS_VISIBLE, ui::RECT{0, 0, 50, 20}, &child, 12));
  // A control without an object of the class library.
  const ui::HWND plain = ui::CreateWindowExW(0, u"Edit", u"", ui::WS_CHILD | ui::WS_VISIBLE, 0, 40, 100, 20,
                                            parent.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);

  ui::SetFocus(nullptr);
  EXPECT_EQ(carepanel::GetFocusedChild(&parent), nullptr) << "nothing focused";
  ui::SetFocus(child.m_hWnd);
  EXPECT_EQ(carepanel::GetFocusedChild(&parent), &child);
  EXPECT_EQ(carepanel::GetFocusedChild(&child), nullptr) << "its parent is another window";
  ui::SetFocus(grandchild.m_hWnd);
  EXPECT_EQ(carepanel::GetFocusedChild(&parent), nullptr) << "a grandchild";
  EXPECT_EQ(carepanel::GetFocusedChild(&child), &grandchild);
  // This window is a direct child of the parent, so only its lack of a class library object can
  // make the lookup return null.
  ui::SetFocus(plain);
  EXPECT_EQ(carepanel::GetFocusedChild(&parent), nullptr) << "no permanent object";
  // Destroyed from the inside out, because destroying a parent first would take its child windows
  // with it.
  ui::DestroyWindow(plain);
  grandchild.DestroyWindow();
  child.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
