#include <satutil/containers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "support.hpp"

using satutil_test::run_captured;

namespace {

char A[] = "A", B[] = "B", C[] = "C", D[] = "D";

struct Queue {
  pqueue *q = pqueue_create();
  ~Queue() { pqueue_destroy(q); }
  Queue &push(char *item, double p) {
    pqueue_push(q, item, p);
    return *this;
  }
  // Pulls everything: the items' names in order.
  std::string drain() {
    std::string out;
    while (void *item = pqueue_pull(q)) out += static_cast<char *>(item);
    return out;
  }
};

TEST(PQueue, PushOrderAndTies) {
  struct Case {
    std::vector<std::pair<char *, double>> pushes;
    const char *order;
  } cases[] = {
      {{{A, 2}, {B, 1}, {C, 3}}, "BAC"},
      {{{A, 1}, {B, 1}}, "BA"},           // a tie with the head goes in front
      {{{A, 0}, {B, 1}, {C, 1}}, "ABC"},  // ties behind the head keep their order
      {{{A, 0}, {B, 1}, {C, 1}, {D, 1}}, "ABCD"},
      {{{A, 3}, {B, 1}, {C, 2}, {D, -1}}, "DBCA"},
      {{{A, 1}, {B, 2}, {C, 3}, {D, NAN}}, "ADBC"},  // NaN lands behind the head
      {{{D, NAN}, {A, 1}}, "DA"},                    // nothing compares with a NaN head
  };
  for (const auto &c : cases) {
    Queue q;
    for (const auto &[item, p] : c.pushes) q.push(item, p);
    EXPECT_EQ(q.drain(), c.order);
    EXPECT_EQ(pqueue_pull(q.q), nullptr);
  }
}

TEST(PQueue, SameItemTwice) {
  Queue q;
  q.push(A, 1).push(B, 2).push(A, 3);
  EXPECT_EQ(q.drain(), "ABA");
}

TEST(PQueue, Repush) {
  struct Case {
    std::vector<std::pair<char *, double>> pushes;
    char *item;
    double priority;
    const char *order;
  } cases[] = {
      // Below the head: moves to the front.
      {{{B, 1}, {C, 2}, {A, 5}}, A, 0, "ABC"},
      // The head moves behind every node whose priority is at most the new one.
      {{{A, 1}, {B, 2}, {C, 3}, {D, 4}}, A, 3, "BCAD"},
      {{{A, 1}, {B, 2}, {C, 3}}, A, 9, "BCA"},
      // Same priority: nothing moves (A stays behind B, its tie at the head).
      {{{A, 1}, {B, 1}, {C, 2}}, A, 1, "BAC"},
      // Not queued: not added.
      {{{A, 1}, {B, 2}}, C, 0, "AB"},
      // Lowered but not below the head: the walk starts at the head and C
      // goes behind the last node whose priority is at most 2.
      {{{A, 1}, {B, 2}, {D, 2}, {C, 5}}, C, 2, "ABDC"},
      {{{A, 1}, {B, 3}, {C, 5}}, C, 2, "ACB"},
      // Equal to the head's priority goes behind the head (the walk rule).
      {{{A, 1}, {B, 3}, {C, 5}}, C, 1, "ACB"},
      // Raising a middle node: the walk starts at the node itself.
      {{{A, 1}, {B, 2}, {C, 3}, {D, 4}}, B, 3.5, "ACBD"},
      // Raised but still before its successor: stays in place.
      {{{A, 1}, {B, 2}, {C, 3}}, B, 2.5, "ABC"},
  };
  for (const auto &c : cases) {
    Queue q;
    for (const auto &[item, p] : c.pushes) q.push(item, p);
    pqueue_repush(q.q, c.item, c.priority);
    EXPECT_EQ(q.drain(), c.order) << c.item << " to " << c.priority;
  }
}

TEST(PQueue, RepushPassesOverNodesWithTheNewPriority) {
  // A is queued at 1 and at 4; repushing A to 1 moves the node at 4.
  Queue q;
  q.push(A, 1).push(B, 2).push(A, 4).push(C, 5);
  pqueue_repush(q.q, A, 1);
  EXPECT_EQ(q.drain(), "AABC");
}

TEST(PQueue, RepushedPriorityIsKept) {
  Queue q;
  q.push(A, 1).push(B, 2).push(C, 3);
  pqueue_repush(q.q, A, 2.5);  // B, A(2.5), C
  q.push(D, 2.7);              // behind A
  EXPECT_EQ(q.drain(), "BADC");
}

void print_name(void *item) { std::fputs(static_cast<char *>(item), stdout); }

TEST(PQueue, Display) {
  auto r = run_captured([] {
    Queue q;
    q.push(A, 2.5).push(B, 1);
    pqueue_display(q.q, nullptr);
    pqueue_display(q.q, print_name);
    Queue empty;
    pqueue_display(empty.q, print_name);
  });
  char expected[128];
  std::snprintf(expected, sizeof expected, "[p1.00 => %p, p2.50 => %p][p1.00 => B, p2.50 => A][]",
                static_cast<void *>(B), static_cast<void *>(A));
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST(PQueue, PushWithoutMemoryLeavesQueueUnchanged) {
  Queue q;
  q.push(A, 1).push(C, 3);
  {
    satutil_test::FailingAllocations fail;
    q.push(B, 2);
  }
  EXPECT_EQ(q.drain(), "AC");
  satutil_test::FailingAllocations fail;
  EXPECT_EQ(pqueue_create(), nullptr);
}

}  // namespace
