// Priority queue: push N random priorities, then pull all, against the
// plainest sorted list of the same design and std::priority_queue. A program
// of its own, so that the nodes come from a fresh heap as in a program that
// starts a queue, not from the free lists left behind by tables of a million
// entries.
#include <satutil/containers.h>

#include <cstdint>
#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.hpp"

namespace {

void *value_of(std::size_t i) {
  return reinterpret_cast<void *>(static_cast<std::uintptr_t>(i + 1));
}

// The sorted singly linked list written the obvious way: a push walks from
// the head to the last node whose priority is at most the new one (a new
// priority equal to the head's goes in front), a pull takes the head. Out of
// line like the library's calls.
namespace baseline {
struct Node {
  double priority;
  void *item;
  Node *next;
};
struct Queue {
  Node *head = nullptr;
};
__attribute__((noinline)) void push(Queue *q, void *item, double priority) {
  Node *node = static_cast<Node *>(std::malloc(sizeof(Node)));
  if (node == nullptr) return;
  node->priority = priority;
  node->item = item;
  if (q->head == nullptr || q->head->priority >= priority) {
    node->next = q->head;
    q->head = node;
    return;
  }
  Node *at = q->head;
  while (at->next != nullptr && at->next->priority <= priority) at = at->next;
  node->next = at->next;
  at->next = node;
}
__attribute__((noinline)) void *pull(Queue *q) {
  Node *node = q->head;
  if (node == nullptr) return nullptr;
  q->head = node->next;
  void *item = node->item;
  std::free(node);
  return item;
}
}  // namespace baseline

void register_pqueue(std::size_t n) {
  auto priorities = [n] {
    std::mt19937_64 rng(n);
    std::uniform_real_distribution<double> p(0.0, 1.0);
    std::vector<double> v(n);
    for (double &x : v) x = p(rng);
    return v;
  };
  const std::string c = "pqueue_push_pull/" + std::to_string(n);
  bench::add(c, "satutil", [priorities](benchmark::State &state) {
    const auto v = priorities();
    for (auto _ : state) {
      pqueue *q = pqueue_create();
      for (std::size_t i = 0; i < v.size(); ++i) pqueue_push(q, value_of(i), v[i]);
      while (pqueue_pull(q) != nullptr) {
      }
      pqueue_destroy(q);
    }
  });
  bench::add(c, "baseline", [priorities](benchmark::State &state) {
    const auto v = priorities();
    for (auto _ : state) {
      auto *q = static_cast<baseline::Queue *>(std::calloc(1, sizeof(baseline::Queue)));
      for (std::size_t i = 0; i < v.size(); ++i) baseline::push(q, value_of(i), v[i]);
      while (baseline::pull(q) != nullptr) {
      }
      std::free(q);
    }
  });
  bench::add(c, "std_priority_queue", [priorities](benchmark::State &state) {
    const auto v = priorities();
    using Node = std::pair<double, void *>;
    auto later = [](const Node &a, const Node &b) { return a.first > b.first; };
    for (auto _ : state) {
      std::priority_queue<Node, std::vector<Node>, decltype(later)> q(later);
      for (std::size_t i = 0; i < v.size(); ++i) q.emplace(v[i], value_of(i));
      while (!q.empty()) {
        benchmark::DoNotOptimize(q.top().second);
        q.pop();
      }
    }
  });
}

const int registered = [] {
  // The push walks a sorted list: the curve over N shows its cost. At 3e4
  // nodes (about 1 MB of them) the list no longer fits in L2.
  for (std::size_t n : {std::size_t{100}, std::size_t{1000}, std::size_t{3000}, std::size_t{10000},
                        std::size_t{30000}})
    register_pqueue(n);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
