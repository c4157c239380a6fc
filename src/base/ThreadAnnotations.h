#pragma once
// Thread rules the compiler checks. Under clang with -Wthread-safety (the
// clang preset turns it on, as an error) a member marked GUARDED_BY(mutex_)
// that is read or written without mutex_ held fails the build, and so does a
// call of a REQUIRES(mutex_) function without it. Other compilers see empty
// macros: the annotations then only document.
//
// This header is a leaf of the bottom layer: it includes nothing.

#if defined(__clang__)
#define QUORVAN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QUORVAN_THREAD_ANNOTATION(x)
#endif

// On a class: its objects are locks (a capability named `x` in messages).
#define CAPABILITY(x) QUORVAN_THREAD_ANNOTATION(capability(x))
// On a class: an object that holds a lock from its construction to its end.
#define SCOPED_CAPABILITY QUORVAN_THREAD_ANNOTATION(scoped_lockable)

// On a member: read and written only with the lock held.
#define GUARDED_BY(x) QUORVAN_THREAD_ANNOTATION(guarded_by(x))
// On a pointer member: what it points to is read and written only with the lock held.
#define PT_GUARDED_BY(x) QUORVAN_THREAD_ANNOTATION(pt_guarded_by(x))

// On a function: the caller holds the lock(s) / does not hold them.
#define REQUIRES(...) QUORVAN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) QUORVAN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// On a function: it takes the lock(s) and returns holding them / releases them.
#define ACQUIRE(...) QUORVAN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QUORVAN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// On a function: it returns only when the lock is held (a check, not a take).
#define ASSERT_CAPABILITY(x) QUORVAN_THREAD_ANNOTATION(assert_capability(x))

// On a function: the analysis does not look inside it. Every use says why.
#define NO_THREAD_SAFETY_ANALYSIS QUORVAN_THREAD_ANNOTATION(no_thread_safety_analysis)
