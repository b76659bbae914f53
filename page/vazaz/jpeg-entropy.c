// The hot loop of the reduced JPEG decoder (jpeg-reduced.js) for WebAssembly: the entropy-coded
// data of one scan, unit after unit, into the quarter (or eighth) planes. The script side parses
// the file, builds the tables and lays everything out in this module's memory; this side only
// reads bits. Freestanding: no C library, no allocation, every address handed in.
//
// It does exactly what decodeUnits() in jpeg-reduced.js does, with the same results to the last
// bit (the script decoder is what the tests compare both against), but reads the bits 64 at a
// time (a script engine's bit operations stop at 32) and tops its bit buffer up without a branch.

typedef unsigned char u8;
typedef signed char i8;
typedef int i32;
typedef unsigned int u32;
typedef unsigned long long u64;

#define FAST_BITS 10
#define FAST_MASK ((1 << FAST_BITS) - 1)

// One component of a scan: its tables and where its samples go. Every field is 32 bits, laid
// out by the script side in this order.
typedef struct {
    const i32* dcFast;     // by the next FAST_BITS bits: (length << 8) | symbol, 0 for a longer code
    const i32* dcMaxCode;  // [18], canonical decoding of longer codes
    const i32* dcValPtr;   // [17]
    const u8* dcSymbols;
    i32 dcCount;
    const i32* acFast;  // whole coefficients: bits 0–4 bits taken, 5–10 zeros before, 11– value
    const i32* acSym;   // as dcFast, for the AC table
    const i32* acMaxCode;
    const i32* acValPtr;
    const u8* acSymbols;
    i32 acCount;
    // [4][128] by zigzag position: dequantisation times the mean's weight, then the same split
    // into the three groups that make up a quarter's samples (0 outside the group)
    const double* weight;
    float* plane;
    i32 stride;
    i32 unitW;
    i32 unitH;
} Slot;

typedef struct {
    // The scan's data, stuffing taken out, stored backwards and ending here: the byte at offset
    // p is end[-1 - p], so that one little-endian load of 8 bytes at end - 8 - p gives the 8
    // bytes from p on, first byte highest. Padded with zeros before it.
    const u8* end;
    i32 length;  // the data's length without the padding
    i32 pos;     // where this restart segment starts
    i32 first;   // the units to decode: [first, last)
    i32 last;
    i32 unitsX;
    i32 blocks;   // blocks per unit
    i32 quarter;  // 1: four samples per block, 0: one
    i32 blockSlot[16];
    i32 blockOffset[16];
    Slot slots[4];
} Scan;

// The group of a coefficient by zigzag position (0 DC, 1 odd u, 2 odd v, 3 both, 4 none); set
// by the script side, which owns the table.
static u8 group[128];

u8* group_table(void) { return group; }

// A code longer than FAST_BITS, the canonical way: (length << 8) | symbol, or -1. `buf` holds
// the next bits from its top bit down.
static i32 slow_symbol(const i32* maxCode, const i32* valPtr, const u8* symbols, i32 count, u64 buf) {
    for (i32 len = FAST_BITS + 1; len <= 16; len++) {
        i32 code = (i32)(buf >> (64 - len));
        if (code <= maxCode[len]) {
            i32 k = code + valPtr[len];
            if (k < 0 || k >= count) return -1;
            return (len << 8) | symbols[k];
        }
    }
    return -1;
}

static inline u64 load_be64(const u8* end, i32 pos) {
    u64 v;
    __builtin_memcpy(&v, end - 8 - pos, 8);
    return v;
}

// The bit buffer holds the next `bits` bits from its top bit down, zeros below them. A refill
// tops it up to 56-63 bits without a branch: the bytes from `pos` on are or'ed in under the
// bits it has (those it holds already from an earlier load are the same bits again), and `pos`
// moves past the whole bytes that fitted. Every symbol is refilled for: a code and its
// magnitude bits take up to 31.
#define REFILL()                            \
    do {                                    \
        buf |= load_be64(end, pos) >> bits; \
        pos += (63 - bits) >> 3;            \
        bits |= 56;                         \
    } while (0)

#define TAKE(n)      \
    do {             \
        buf <<= (n); \
        bits -= (n); \
    } while (0)

// A value of `size` magnitude bits (1-16) from the top of the buffer, sign extended the JPEG way.
static inline i32 magnitude(u64 buf, i32 size) {
    i32 v = (i32)(buf >> (64 - size));
    return v < (1 << (size - 1)) ? v - ((1 << size) - 1) : v;
}

// One segment's units; `quarter` is a constant where it is inlined, so that the sums are only
// added where they are kept.
static inline __attribute__((always_inline)) i32 decode(const Scan* scan, const i32 quarter) {
    const u8* end = scan->end;
    const i32 length = scan->length;
    i32 pos = scan->pos;
    u64 buf = 0;
    i32 bits = 0;
    i32 preds[4] = {0, 0, 0, 0};
    i32 ux = scan->first % scan->unitsX;
    i32 uy = scan->first / scan->unitsX;
    for (i32 n = scan->first; n < scan->last; n++) {
        for (i32 j = 0; j < scan->blocks; j++) {
            const i32 slotIndex = scan->blockSlot[j];
            const Slot* s = &scan->slots[slotIndex];
            const double* weight = s->weight;
            const double* w1 = weight + 128;
            const double* w2 = weight + 256;
            const double* w3 = weight + 384;
            // DC
            REFILL();
            i32 e = s->dcFast[buf >> (64 - FAST_BITS)];
            if (!e) {
                e = slow_symbol(s->dcMaxCode, s->dcValPtr, s->dcSymbols, s->dcCount, buf);
                if (e < 0) return -1;
            }
            TAKE(e >> 8);
            const i32 size = e & 255;
            if (size) {
                if (size > 11) return -2;
                preds[slotIndex] += magnitude(buf, size);
                TAKE(size);
            }
            double b = 0, c = 0, d = 0;
            // AC
            const i32* fast = s->acFast;
            for (i32 z = 1; z < 64; z++) {
                REFILL();
                const i32 peek = (i32)(buf >> (64 - FAST_BITS));
                const i32 f = fast[peek];
                if (f) {
                    TAKE(f & 31);
                    z += (f >> 5) & 63;
                    if (quarter) {
                        const double v = (double)(f >> 11);
                        b += v * w1[z];
                        c += v * w2[z];
                        d += v * w3[z];
                    }
                    continue;
                }
                e = s->acSym[peek];
                if (!e) {
                    e = slow_symbol(s->acMaxCode, s->acValPtr, s->acSymbols, s->acCount, buf);
                    if (e < 0) return -1;
                }
                TAKE(e >> 8);
                const i32 rs = e & 255;
                const i32 sz = rs & 15;
                if (!sz) {
                    if (rs != 0xf0) break;  // end of block
                    z += 15;
                    continue;
                }
                z += rs >> 4;
                const double v = (double)magnitude(buf, sz);
                TAKE(sz);
                if (quarter && z < 128) {
                    b += v * w1[z];
                    c += v * w2[z];
                    d += v * w3[z];
                }
            }
            const i32 stride = s->stride;
            const i32 i = uy * s->unitH * stride + ux * s->unitW + scan->blockOffset[j];
            float* plane = s->plane;
            const double a = preds[slotIndex] * weight[0] + 128;
            if (!quarter) {
                plane[i] = (float)a;
                continue;
            }
            plane[i] = (float)(a + b + c + d);
            plane[i + 1] = (float)(a - b + c - d);
            plane[i + stride] = (float)(a + b - c - d);
            plane[i + stride + 1] = (float)(a - b - c + d);
        }
        if (++ux == scan->unitsX) {
            ux = 0;
            uy++;
        }
        if (pos - bits / 8 > length) return 1;
    }
    return 0;
}

// 0 when the units are done, 1 when the data ran out (the rest stays as it is), -1 for a bad
// Huffman code, -2 for a bad DC difference.
i32 decode_units(const Scan* scan) { return scan->quarter ? decode(scan, 1) : decode(scan, 0); }

// A scan's entropy-coded data from `in` (n bytes to the end of the file): the stuffed zeros
// taken out, stored backwards down from `end` (see Scan), the restart markers' places in it
// into `restarts` (the first is 0; no more than `capacity`: the scan has no more segments than
// that, the rest go unused). info[0]: the data's length; info[1]: how many restarts; info[2]:
// where in `in` the marker after the data is.
void unstuff(const u8* in, i32 n, u8* end, i32* restarts, i32 capacity, i32* info) {
    u8* out = end;
    i32 i = 0;
    i32 count = 1;
    restarts[0] = 0;
    while (i < n) {
        const u8 b = in[i];
        if (b != 0xff) {
            *--out = b;
            i++;
            continue;
        }
        const u8 m = i + 1 < n ? in[i + 1] : 0xd9;
        if (m == 0) {
            *--out = 0xff;
            i += 2;
            continue;
        }
        if (m == 0xff) {
            i++;
            continue;
        }
        if (m >= 0xd0 && m <= 0xd7) {
            if (count < capacity) restarts[count++] = (i32)(end - out);
            i += 2;
            continue;
        }
        break;
    }
    info[0] = (i32)(end - out);
    info[1] = count;
    info[2] = i;
}

// As a script engine stores a number into a Uint8ClampedArray: clamped (NaN to 0), then rounded
// to the nearest, a half to the even neighbour, which is what adding and taking away 2^52 does
// in the default rounding mode. Without branches: a branch on the rounding was mispredicted for
// every other pixel, and V8 ran rint() at a third of this speed.
static u8 clamp_byte(double v) {
    v = v > 0 ? v : 0;
    v = v < 255 ? v : 255;
    return (u8)(i32)((v + 4503599627370496.0) - 4503599627370496.0);
}

// The planes as RGBA, each output pixel taking its components' samples. d: [width, height,
// mode (0 grey, 1 YCbCr, 2 RGB), hMax, vMax, then per component: plane, stride, h, v].
void convert(const i32* d, u8* restrict out) {
    const i32 width = d[0], height = d[1], mode = d[2], hMax = d[3], vMax = d[4];
    const i32 count = mode ? 3 : 1;
    const float* plane[3];
    i32 stride[3], h[3], v[3];
    for (i32 k = 0; k < count; k++) {
        plane[k] = (const float*)d[5 + k * 4];
        stride[k] = d[6 + k * 4];
        h[k] = d[7 + k * 4];
        v[k] = d[8 + k * 4];
    }
    for (i32 y = 0, o = 0; y < height; y++) {
        const float* row[3];
        for (i32 k = 0; k < count; k++) row[k] = plane[k] + (y * v[k]) / vMax * stride[k];
        if (!mode) {
            for (i32 x = 0; x < width; x++, o += 4) {
                const u8 g = clamp_byte(row[0][(x * h[0]) / hMax]);
                out[o] = g;
                out[o + 1] = g;
                out[o + 2] = g;
                out[o + 3] = 255;
            }
            continue;
        }
        const float *r0 = row[0], *r1 = row[1], *r2 = row[2];
        const i32 h0 = h[0], h1 = h[1], h2 = h[2];
        const i32 full = h0 == hMax && h1 == hMax && h2 == hMax;
        for (i32 x = 0; x < width; x++, o += 4) {
            const double a = r0[full ? x : (x * h0) / hMax];
            const double b = r1[full ? x : (x * h1) / hMax];
            const double c = r2[full ? x : (x * h2) / hMax];
            if (mode == 2) {
                out[o] = clamp_byte(a);
                out[o + 1] = clamp_byte(b);
                out[o + 2] = clamp_byte(c);
            } else {
                out[o] = clamp_byte(a + 1.402 * (c - 128));
                out[o + 1] = clamp_byte(a - 0.344136 * (b - 128) - 0.714136 * (c - 128));
                out[o + 2] = clamp_byte(a + 1.772 * (b - 128));
            }
            out[o + 3] = 255;
        }
    }
}
