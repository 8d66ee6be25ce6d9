/*
 * Covers a tree node that keeps an ordered list of child pointers and sets each child's parent
 * link. Adding, inserting, removing and taking keep the list and the link in step, while
 * ClearChildren can empty the list and leave the links. Only DeleteAllChildren frees the children,
 * so it suits heap items, whereas the other tests use items on the stack.
 */
#include "common/print_base_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its deletion, so a test can see which items went and in what order.
class LoggedItem : public CZELPrintBaseItem {
 public:
  LoggedItem(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  // This body runs before the base destructor, so the entry is made while the item's own children
  // list still exists. The log has to outlive every logged item.
  ~LoggedItem() override { log_->push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

TEST(PrintBaseItem, AttributesStartClearedAndAreKept) {
  CZELPrintBaseItem item;
  EXPECT_EQ(item.GetStatus(), 0);
  EXPECT_EQ(item.GetItemID(), 0);
  EXPECT_FALSE(item.IsLastItem());
  EXPECT_EQ(item.GetParent(), nullptr);
  EXPECT_EQ(item.SetStatus(7), 0);
  EXPECT_EQ(item.SetItemID(-3), 0);
  EXPECT_EQ(item.SetLastItem(true), 0);
  EXPECT_EQ(item.GetStatus(), 7);
  EXPECT_EQ(item.GetItemID(), -3);
  EXPECT_TRUE(item.IsLastItem());
}

TEST(PrintBaseItem, ChildListKeepsOrderAndParents) {
  CZELPrintBaseItem parent, a, b, c, stranger;
  EXPECT_EQ(parent.AddChild(nullptr), -1004);
  EXPECT_EQ(parent.InsertChild(nullptr, 0), -1004);
  EXPECT_EQ(parent.RemoveChild(nullptr), -1004);

  ASSERT_EQ(parent.AddChild(&a), 0);
  ASSERT_EQ(parent.AddChild(&c), 0);
  ASSERT_EQ(parent.InsertChild(&b, 1), 0);
  // With three children the insert positions are 0 to 3, where 3 would append; 4 and -1 are
  // refused without changing the list.
  EXPECT_EQ(parent.InsertChild(&stranger, 4), -1999);
  EXPECT_EQ(parent.InsertChild(&stranger, -1), -1999);
  ASSERT_EQ(parent.GetChildCount(), 3);
  EXPECT_EQ(parent.GetContainerChildObject(0), &a);
  EXPECT_EQ(parent.GetContainerChildObject(1), &b);
  EXPECT_EQ(parent.GetContainerChildObject(2), &c);
  EXPECT_EQ(parent.GetContainerChildObject(3), nullptr);
  EXPECT_EQ(parent.GetContainerChildObject(-1), nullptr);
  EXPECT_EQ(b.GetParent(), &parent);

  // Removing an item that is no child counts as success and changes nothing.
  EXPECT_EQ(parent.RemoveChild(&stranger), 0);
  EXPECT_EQ(parent.GetChildCount(), 3);
  EXPECT_EQ(parent.RemoveChild(&b), 0);
  EXPECT_EQ(b.GetParent(), nullptr);
  EXPECT_EQ(parent.TakeChild(5), nullptr);
  EXPECT_EQ(parent.TakeChild(0), &a);
  EXPECT_EQ(a.GetParent(), nullptr);
  EXPECT_EQ(parent.GetChildCount(), 1);

  ASSERT_EQ(parent.InsertChild(&a, 1), 0);  // at the end
  EXPECT_EQ(parent.GetContainerChildObject(1), &a);
  EXPECT_EQ(parent.ClearChildren(false), 0);
  EXPECT_EQ(parent.GetChildCount(), 0);
  EXPECT_EQ(a.GetParent(), &parent);  // parents kept when not asked
  ASSERT_EQ(parent.AddChild(&a), 0);
  EXPECT_EQ(parent.ClearChildren(true), 0);
  EXPECT_EQ(a.GetParent(), nullptr);
}

TEST(PrintBaseItem, DeleteAllChildrenTakesWholeSubtreesDeepestFirst) {
  std::vector<std::string> log;
  CZELPrintBaseItem root;
  auto* p1 = new LoggedItem("p1", &log);
  auto* p2 = new LoggedItem("p2", &log);
  // The items come from new because DeleteAllChildren deletes them; p1 and p2 dangle after that
  // call.
  ASSERT_EQ(root.AddChild(p1), 0);
  ASSERT_EQ(root.AddChild(p2), 0);
  ASSERT_EQ(p1->AddChild(new LoggedItem("p1a", &log)), 0);
  ASSERT_EQ(p1->AddChild(new LoggedItem("p1b", &log)), 0);
  ASSERT_EQ(p2->AddChild(new LoggedItem("p2a", &log)), 0);
  root.DeleteAllChildren();
  EXPECT_EQ(log, (std::vector<std::string>{"p1a", "p1b", "p1", "p2a", "p2"}));
  EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(PrintBaseItem, DestroyedParentLeavesChildrenDetached) {
  CZELPrintBaseItem child;
  {
    CZELPrintBaseItem parent;
    // The child is a stack object, so the parent's destructor must clear the link and not delete
    // it.
    ASSERT_EQ(parent.AddChild(&child), 0);
  }
  EXPECT_EQ(child.GetParent(), nullptr);
}

}  // namespace
