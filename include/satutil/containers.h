/** @file
 * satutil: string-keyed hash tables (phash, shash) and a priority queue (pqueue).
 *
 * @par Threads
 * Tables and queues: one object per thread; nothing is locked, and
 * different objects may be used from different threads at once. Readers of
 * one table may share it: phash_get and shash_get may run on several threads
 * at once on the same table while no thread changes it (set, remove, rewind,
 * next or destroy). The version functions: any thread. This header has no
 * global state.
 *
 * Both tables are chained hash tables keyed by C strings compared byte for
 * byte (case-sensitive). Keys are hashed with the 32-bit x86 MurmurHash3,
 * seed 0. A table starts with 64 buckets and doubles whenever
 * count * 100 / buckets exceeds 66; it never shrinks.
 *
 * Walking: rewind, then call next until it returns 1. The order is bucket
 * index ascending and, within a bucket, newest entry first (growth moves
 * entries to the new half in reverse order). The cursor is not adjusted when
 * the table changes: after a set of a new key or a remove, rewind before
 * walking again; in particular never remove the entry that next returned
 * last while the walk goes on. Replacing the value of an existing key does
 * not disturb a walk.
 *
 * @par Example
 * @include containers_example.c
 * It prints:
 * @verbinclude containers_example.out */
#ifndef SATUTIL_CONTAINERS_H
#define SATUTIL_CONTAINERS_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- phash: string keys, opaque pointer values ---------------------------- */

/** A table of string keys and the caller's pointers (opaque). */
typedef struct phash phash;

/** Flag bit 0 of phash_create: the table stores the caller's key pointers
 * instead of copies. A borrowed key must stay valid and unchanged as long as
 * its entry exists; the table never frees it. */
#define PHASH_BORROW_KEYS 1

/** @name phash: string keys, opaque pointer values
 * One object per thread; phash_get may run on several threads at once on one
 * table that no thread changes.
 * @{ */

/** Creates an empty table (64 buckets). flags: bit 0 set borrows keys, other
 * bits are ignored. Returns null when memory runs out. Release with
 * phash_destroy. */
SATUTIL_API phash *phash_create(int flags);

/** Frees the table, its entries and its key copies; never a value. h must
 * not be null. Returns 0. */
SATUTIL_API int phash_destroy(phash *h);

/** Stores value (may be null) under key (not null). Returns 0 when a new
 * entry was stored, 1 when the key existed and its value was replaced (the
 * old value is not touched), -1 for a null table or when memory ran out. A
 * -1 from growth still stores the new entry; the table keeps its size and
 * stays fully usable. */
SATUTIL_API int phash_set(phash *h, const char *key, void *value);

/** The value stored under key (not null), or null when the key is absent or
 * the table is null. A stored null value looks like an absent key. Threads:
 * several threads may look up in one table at once while none changes it. */
SATUTIL_API void *phash_get(const phash *h, const char *key);

/** Removes the entry of key (not null). Returns 0 when removed, 1 when the
 * key was absent, -1 for a null table. The value is not touched. */
SATUTIL_API int phash_remove(phash *h, const char *key);

/** Resets the walk cursor and returns the entry count. h must not be null. */
SATUTIL_API int phash_rewind(phash *h);

/** Delivers the next entry of the walk through key and value (each may be
 * null). Returns 0 for an entry, 1 when the walk is over (null is written
 * and the cursor is reset, so the next call starts again), -1 for a null
 * table. The key text belongs to the table (or to the caller when keys are
 * borrowed) and lives as long as the entry. */
SATUTIL_API int phash_next(phash *h, const char **key, void **value);

/** The entry count. h must not be null. */
SATUTIL_API int phash_size(const phash *h);

/** "phash 1.2.0, API 1.2.0" (static text). Threads: any thread. */
SATUTIL_API const char *phash_version(void);

/** @} */

/* ---- shash: string keys, string values, both copied ----------------------- */

/** A table of string keys and string values, both copied (opaque). */
typedef struct shash shash;

/** @name shash: string keys, string values, both copied
 * One object per thread; shash_get may run on several threads at once on one
 * table that no thread changes.
 * @{ */

/** Creates an empty table (64 buckets), or null when memory runs out.
 * Release with shash_destroy. */
SATUTIL_API shash *shash_create(void);

/** Frees the table with all its key and value copies. h must not be null.
 * Returns 0. */
SATUTIL_API int shash_destroy(shash *h);

/** Stores copies of key and value (neither null). Returns 0 for a new entry,
 * 1 when the key existed and its value was replaced, -1 for a null table or
 * when memory ran out. The new value is copied before the old copy is freed,
 * so value may be a pointer that shash_get returned; when that copy cannot
 * be made the entry keeps its old value and -1 is returned. A new entry that
 * cannot be allocated is not stored. A -1 from growth still stores the new
 * entry; the table keeps its size and stays fully usable. */
SATUTIL_API int shash_set(shash *h, const char *key, const char *value);

/** The table's copy of the value stored under key (not null), or null when
 * the key is absent or the table is null. The text stays valid until the
 * key's value is replaced, the key is removed or the table is destroyed.
 * Threads: several threads may look up in one table at once while none
 * changes it. */
SATUTIL_API const char *shash_get(const shash *h, const char *key);

/** Removes key (not null) with its value. Returns 0 when removed, 1 when the
 * key was absent, -1 for a null table. */
SATUTIL_API int shash_remove(shash *h, const char *key);

/** Resets the walk cursor and returns the entry count. h must not be null. */
SATUTIL_API int shash_rewind(shash *h);

/** Delivers the table's copies of the next key and value (each output may be
 * null). Returns 0 for an entry, 1 when the walk is over (null is written and
 * the cursor is reset), -1 for a null table. */
SATUTIL_API int shash_next(shash *h, const char **key, const char **value);

/** The entry count. h must not be null. */
SATUTIL_API int shash_size(const shash *h);

/** "shash 1.2.0, API 1.2.0" (static text). Threads: any thread. */
SATUTIL_API const char *shash_version(void);

/** @} */

/* ---- pqueue: priority queue, smallest priority first ---------------------- */

/** A priority queue of the caller's items, smallest priority first (opaque). */
typedef struct pqueue pqueue;

/** @name pqueue: priority queue, smallest priority first
 * One object per thread.
 * @{ */

/** Creates an empty queue, or null when memory runs out. The queue never
 * looks at, copies or frees its items; the same item may be queued more than
 * once. Release with pqueue_destroy. */
SATUTIL_API pqueue *pqueue_create(void);

/** Frees every node and the queue; never the items. A null queue is ignored. */
SATUTIL_API void pqueue_destroy(pqueue *q);

/** Queues item with priority. An item whose priority equals the head's goes
 * in front of the head; behind the head, ties keep their order of arrival.
 * A NaN priority compares false with everything, so in a non-empty queue it
 * lands directly behind the head. When no node can be allocated the queue
 * is left unchanged (there is no result to report it). */
SATUTIL_API void pqueue_push(pqueue *q, void *item, double priority);

/** Moves the first node of item whose priority differs from priority to that
 * new priority (nodes of item that already have it are passed over). An item
 * that is not queued is not added. Allocates nothing. */
SATUTIL_API void pqueue_repush(pqueue *q, void *item, double priority);

/** Removes the first node and returns its item; null when the queue is empty
 * (a queued null item looks the same). */
SATUTIL_API void *pqueue_pull(pqueue *q);

/** Writes the queue to standard output as `"[p1.00 => <item>, p2.50 => <item>]"`
 * with no line end. Each item is shown by print (its result is ignored) or,
 * when print is null, as `"%p"`. */
SATUTIL_API void pqueue_display(const pqueue *q, void (*print)(void *item));

/** @} */

#ifdef __cplusplus
}
#endif

#endif
