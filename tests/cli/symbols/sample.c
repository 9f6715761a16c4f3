/* A fixed-size ring buffer of bytes. */
#include <stdbool.h>
#include <stddef.h>

#define RING_SIZE 64

struct ring {
    unsigned char data[RING_SIZE];
    size_t head;
    size_t count;
};

typedef enum { RING_OK, RING_FULL, RING_EMPTY } ring_status;

static size_t ring_index(const struct ring *r, size_t offset)
{
    /* offset counts from head and wraps: head 62, offset 3 gives 65 % 64 = 1. */
    return (r->head + offset) % RING_SIZE;
}

bool ring_is_full(const struct ring *r)
{
    return r->count == RING_SIZE;
}

ring_status ring_push(struct ring *r, unsigned char byte)
{
    if (ring_is_full(r))
        return RING_FULL;
    /* The first free slot is count places after head; the post-increment uses the old count as the
       offset, then grows it. */
    r->data[ring_index(r, r->count++)] = byte;
    return RING_OK;
}

ring_status ring_pop(struct ring *r, unsigned char *byte)
{
    /* With nothing stored, data[head] holds no valid byte, so it must not be read. */
    if (r->count == 0)
        return RING_EMPTY;
    *byte = r->data[r->head];
    /* head moves one place and wraps, so 63 becomes 0. */
    r->head = ring_index(r, 1);
    r->count--;
    return RING_OK;
}
