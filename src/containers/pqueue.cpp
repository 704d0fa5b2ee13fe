// Priority queue of opaque items: a sorted singly linked list, smallest
// priority first.
#include <satutil/containers.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

struct pqueue_node {
  double priority;
  void *item;  // the caller's pointer, never looked at
  pqueue_node *next;
};

static_assert(std::is_standard_layout_v<pqueue_node> && std::is_trivially_copyable_v<pqueue_node>);

// Walks on from `from` while the following node's priority is at most p; the
// node where it stops is the one to link behind. Every comparison is false
// for a NaN, so a NaN stops the walk at once.
pqueue_node *last_at_most(pqueue_node *from, double p) noexcept {
  while (from->next != nullptr && from->next->priority <= p) from = from->next;
  return from;
}

}  // namespace

struct pqueue {
  pqueue_node *head;  // null when empty
};

static_assert(std::is_standard_layout_v<pqueue> && std::is_trivially_copyable_v<pqueue>);

extern "C" pqueue *pqueue_create(void) {
  return static_cast<pqueue *>(std::calloc(1, sizeof(pqueue)));
}

extern "C" void pqueue_destroy(pqueue *q) {
  if (q == nullptr) return;
  for (pqueue_node *n = q->head; n != nullptr;) {
    pqueue_node *next = n->next;
    std::free(n);
    n = next;
  }
  std::free(q);
}

extern "C" void pqueue_push(pqueue *q, void *item, double priority) {
  auto *node = static_cast<pqueue_node *>(std::malloc(sizeof(pqueue_node)));
  if (node == nullptr) return;
  node->priority = priority;
  node->item = item;
  if (q->head == nullptr || q->head->priority >= priority) {
    node->next = q->head;
    q->head = node;
    return;
  }
  pqueue_node *at = last_at_most(q->head, priority);
  node->next = at->next;
  at->next = node;
}

extern "C" void pqueue_repush(pqueue *q, void *item, double priority) {
  pqueue_node *prev = nullptr, *found = q->head;
  while (found != nullptr && !(found->item == item && found->priority != priority)) {
    prev = found;
    found = found->next;
  }
  if (found == nullptr) return;
  if (priority < q->head->priority) {
    found->priority = priority;
    if (prev != nullptr) {
      prev->next = found->next;
      found->next = q->head;
      q->head = found;
    }
    return;
  }
  // The walk sees the old priorities, the found node's included.
  pqueue_node *at = last_at_most(priority > found->priority ? found : q->head, priority);
  found->priority = priority;
  if (at == found) return;
  if (prev != nullptr)
    prev->next = found->next;
  else
    q->head = found->next;
  found->next = at->next;
  at->next = found;
}

extern "C" void *pqueue_pull(pqueue *q) {
  pqueue_node *node = q->head;
  if (node == nullptr) return nullptr;
  q->head = node->next;
  void *item = node->item;
  std::free(node);
  return item;
}

extern "C" void pqueue_display(const pqueue *q, void (*print)(void *item)) {
  std::fputc('[', stdout);
  for (const pqueue_node *n = q->head; n != nullptr; n = n->next) {
    std::printf("p%.2f => ", n->priority);
    if (print != nullptr)
      print(n->item);
    else
      std::printf("%p", n->item);
    if (n->next != nullptr) std::fputs(", ", stdout);
  }
  std::fputc(']', stdout);
}
