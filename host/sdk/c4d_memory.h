// The host's memory manager. Allocations never throw: they yield null when memory is short.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "c4d_types.h"

void* GeAlloc(size_t size);
void GeFree(void*& p);

// Plug-in objects without a host base class are made and destroyed with these.
template <class T, class... Args>
T* NewObj(Args&&... args) {
  void* p = GeAlloc(sizeof(T));
  return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <class T>
void DeleteObj(T*& p) {
  if (p) {
    p->~T();
    void* raw = const_cast<void*>(static_cast<const void*>(p));
    GeFree(raw);
    p = nullptr;
  }
}
// Arrays of plain values, zero-filled.
template <class T>
T* NewMemClear(size_t count) {
  static_assert(std::is_trivially_destructible<T>::value, "plain values only");
  if (count > size_t(-1) / sizeof(T)) return nullptr;
  void* p = GeAlloc(count ? count * sizeof(T) : 1);
  if (!p) return nullptr;
  std::memset(p, 0, count * sizeof(T));
  return static_cast<T*>(p);
}
template <class T>
void DeleteMem(T*& p) {
  void* raw = const_cast<void*>(static_cast<const void*>(p));
  GeFree(raw);
  p = nullptr;
}
