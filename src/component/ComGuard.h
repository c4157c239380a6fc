#pragma once
// Wraps the body of a component method: the engine returns result codes,
// but a standard container deep inside may still run out of memory, and no
// exception may cross the component boundary.

#include <new>

#define QUORVAN_COM_GUARD(body)     \
  try {                             \
    body                            \
  } catch (const std::bad_alloc&) { \
    return E_OUTOFMEMORY;           \
  } catch (...) {                   \
    return E_UNEXPECTED;            \
  }
