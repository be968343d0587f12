// Typed stacks: the ordered lists of record pointers that cross the procedural interface.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "ossl/owned.h"

namespace tarnwell {

/// A list of pointers. Whether it owns the records is decided when it is freed: `free` leaves them,
/// `pop_free` and `Owned<Stack<T>>` release them.
template <class T>
struct Stack {
  using Compare = int (*)(const T* const*, const T* const*);

  std::vector<T*> items;
  Compare compare = nullptr;

  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }

  /// Appends a record, which stays with `item` should memory run out.
  void adopt(Owned<T> item) {
    items.push_back(nullptr);
    items.back() = item.release();
  }
};

/// The operations behind the `sk_` names. A null stack reads as an empty one and takes nothing; an index
/// outside the stack gives null.
template <class T>
struct StackOperations {
  using Compare = typename Stack<T>::Compare;

  static Stack<T>* create(Compare compare) { return new Stack<T>{{}, compare}; }
  static Stack<T>* new_null() { return create(nullptr); }
  static Stack<T>* dup(const Stack<T>* stack) { return stack == nullptr ? nullptr : new Stack<T>{*stack}; }
  static void free(Stack<T>* stack) { delete stack; }

  static void pop_free(Stack<T>* stack, void (*free_item)(T*)) {
    if (stack == nullptr) return;
    for (T* item : *stack) {
      if (item != nullptr) free_item(item);
    }
    delete stack;
  }

  static int num(const Stack<T>* stack) { return stack == nullptr ? 0 : stack->items.size(); }
  static T* value(const Stack<T>* stack, int index) {
    return holds(stack, index) ? stack->items[index] : nullptr;
  }
  static T* set(Stack<T>* stack, int index, T* item) {
    return holds(stack, index) ? stack->items[index] = item : nullptr;
  }

  static void zero(Stack<T>* stack) {
    if (stack != nullptr) stack->items.clear();
  }

  /// Returns the new count. An index outside the stack appends.
  static int insert(Stack<T>* stack, T* item, int index) {
    if (stack == nullptr) return 0;
    stack->items.insert(holds(stack, index) ? stack->begin() + index : stack->end(), item);
    return num(stack);
  }
  static int push(Stack<T>* stack, T* item) { return insert(stack, item, num(stack)); }
  static int unshift(Stack<T>* stack, T* item) { return insert(stack, item, 0); }

  /// Returns the item that it took out.
  static T* remove(Stack<T>* stack, int index) {
    if (!holds(stack, index)) return nullptr;
    T* item = stack->items[index];
    stack->items.erase(stack->begin() + index);
    return item;
  }
  static T* delete_ptr(Stack<T>* stack, const T* item) {
    return remove(stack, index_where(stack, [&](const T* other) { return other == item; }));
  }
  static T* shift(Stack<T>* stack) { return remove(stack, 0); }
  static T* pop(Stack<T>* stack) { return remove(stack, num(stack) - 1); }

  /// Returns the comparison that it replaces.
  static Compare set_cmp_func(Stack<T>* stack, Compare compare) {
    return stack == nullptr ? nullptr : std::exchange(stack->compare, compare);
  }

  static void sort(Stack<T>* stack) {
    if (stack == nullptr || stack->compare == nullptr) return;
    std::ranges::stable_sort(stack->items,
                             [&](const T* a, const T* b) { return stack->compare(&a, &b) < 0; });
  }

  /// The index of the first equal item, or -1. With a comparison the stack is sorted first; without one,
  /// the pointers are compared.
  static int find(Stack<T>* stack, const T* item) {
    sort(stack);
    return index_where(stack, [&](const T* other) {
      return stack->compare == nullptr ? other == item
                                       : item != nullptr && stack->compare(&other, &item) == 0;
    });
  }

 private:
  static bool holds(const Stack<T>* stack, int index) { return index >= 0 && index < num(stack); }

  static int index_where(const Stack<T>* stack, auto matches) {
    for (int index = 0; index < num(stack); ++index) {
      if (matches(stack->items[index])) return index;
    }
    return -1;
  }
};

template <class T>
struct Release<Stack<T>> {
  void operator()(Stack<T>* stack) const noexcept {
    StackOperations<T>::pop_free(stack, [](T* item) { Release<T>{}(item); });
  }
};

}  // namespace tarnwell

/// Declares `sk_T_new`, `sk_T_push` and the other seventeen operations on a `Stack<T>`.
#define TARNWELL_STACK(T)                                                         \
  inline constexpr auto sk_##T##_new = StackOperations<T>::create;                \
  inline constexpr auto sk_##T##_new_null = StackOperations<T>::new_null;         \
  inline constexpr auto sk_##T##_dup = StackOperations<T>::dup;                   \
  inline constexpr auto sk_##T##_free = StackOperations<T>::free;                 \
  inline constexpr auto sk_##T##_pop_free = StackOperations<T>::pop_free;         \
  inline constexpr auto sk_##T##_num = StackOperations<T>::num;                   \
  inline constexpr auto sk_##T##_value = StackOperations<T>::value;               \
  inline constexpr auto sk_##T##_set = StackOperations<T>::set;                   \
  inline constexpr auto sk_##T##_zero = StackOperations<T>::zero;                 \
  inline constexpr auto sk_##T##_insert = StackOperations<T>::insert;             \
  inline constexpr auto sk_##T##_push = StackOperations<T>::push;                 \
  inline constexpr auto sk_##T##_unshift = StackOperations<T>::unshift;           \
  inline constexpr auto sk_##T##_delete = StackOperations<T>::remove;             \
  inline constexpr auto sk_##T##_delete_ptr = StackOperations<T>::delete_ptr;     \
  inline constexpr auto sk_##T##_shift = StackOperations<T>::shift;               \
  inline constexpr auto sk_##T##_pop = StackOperations<T>::pop;                   \
  inline constexpr auto sk_##T##_set_cmp_func = StackOperations<T>::set_cmp_func; \
  inline constexpr auto sk_##T##_sort = StackOperations<T>::sort;                 \
  inline constexpr auto sk_##T##_find = StackOperations<T>::find
