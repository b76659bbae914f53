// The hot loop of the reduced JPEG decoder (jpeg-reduced.js) for WebAssembly: the entropy-coded
// data of one scan, unit after unit, into the quarter (or eighth) planes. The script side parses
// the file, builds the tables and lays everything out in this module's memory; this side only
// reads bits. Freestanding: no C library, no allocation, every address handed in.
//
// It does exactly what decodeUnits() in jpeg-reduced.js does, with a 64-bit bit buffer (a script
// engine's bit operations stop at 32), and the same results to the last bit: the script decoder
// is what the tests compare both against.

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
    const double* weight;  // [128] by zigzag position: dequantisation times the mean's weight
    float* plane;
    i32 stride;
    i32 unitW;
    i32 unitH;
} Slot;

typedef struct {
    const u8* data;  // the scan's data, stuffing taken out, padded with zeros
    i32 length;      // its length without the padding
    i32 pos;         // where this restart segment starts
    i32 first;       // the units to decode: [first, last)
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

// A code longer than FAST_BITS, the canonical way: (length << 8) | symbol, or -1.
static i32 slow_symbol(const i32* maxCode, const i32* valPtr, const u8* symbols, i32 count, u64 buf, i32 bits) {
    for (i32 len = FAST_BITS + 1; len <= 16; len++) {
        i32 code = (i32)((buf >> (bits - len)) & ((1u << len) - 1));
        if (code <= maxCode[len]) {
            i32 k = code + valPtr[len];
            if (k < 0 || k >= count) return -1;
            return (len << 8) | symbols[k];
        }
    }
    return -1;
}

// Four more bytes into the bit buffer, which holds fewer than 32: one step, no loop.
#define REFILL()                                                                                              \
    do {                                                                                                      \
        buf = (buf << 32) | ((u64)data[pos] << 24) | ((u64)data[pos + 1] << 16) | ((u64)data[pos + 2] << 8) | \
              data[pos + 3];                                                                                  \
        pos += 4;                                                                                             \
        bits += 32;                                                                                           \
    } while (0)

// 0 when the units are done, 1 when the data ran out (the rest stays as it is), -1 for a bad
// Huffman code, -2 for a bad DC difference.
i32 decode_units(Scan* scan) {
    const u8* data = scan->data;
    const i32 length = scan->length;
    i32 pos = scan->pos;
    u64 buf = 0;
    i32 bits = 0;
    i32 preds[4] = {0, 0, 0, 0};
    double sums[5];
    for (i32 n = scan->first; n < scan->last; n++) {
        const i32 ux = n % scan->unitsX;
        const i32 uy = n / scan->unitsX;
        for (i32 j = 0; j < scan->blocks; j++) {
            const i32 slotIndex = scan->blockSlot[j];
            const Slot* s = &scan->slots[slotIndex];
            const double* weight = s->weight;
            // DC
            if (bits < 32) {
                REFILL();
            }
            i32 e = s->dcFast[(buf >> (bits - FAST_BITS)) & FAST_MASK];
            if (!e) {
                e = slow_symbol(s->dcMaxCode, s->dcValPtr, s->dcSymbols, s->dcCount, buf, bits);
                if (e < 0) return -1;
            }
            bits -= e >> 8;
            const i32 size = e & 255;
            if (size) {
                if (size > 11) return -2;
                i32 diff = (i32)((buf >> (bits - size)) & ((1u << size) - 1));
                bits -= size;
                if (diff < (1 << (size - 1))) diff -= (1 << size) - 1;
                preds[slotIndex] += diff;
            }
            sums[1] = 0;
            sums[2] = 0;
            sums[3] = 0;
            // AC
            const i32* fast = s->acFast;
            for (i32 z = 1; z < 64; z++) {
                if (bits < 32) {
                    REFILL();
                }
                const i32 peek = (i32)((buf >> (bits - FAST_BITS)) & FAST_MASK);
                const i32 f = fast[peek];
                if (f) {
                    bits -= f & 31;
                    z += (f >> 5) & 63;
                    sums[group[z]] += (double)(f >> 11) * weight[z];
                    continue;
                }
                e = s->acSym[peek];
                if (!e) {
                    e = slow_symbol(s->acMaxCode, s->acValPtr, s->acSymbols, s->acCount, buf, bits);
                    if (e < 0) return -1;
                }
                bits -= e >> 8;
                const i32 rs = e & 255;
                const i32 sz = rs & 15;
                if (!sz) {
                    if (rs != 0xf0) break;  // end of block
                    z += 15;
                    continue;
                }
                z += rs >> 4;
                i32 v = (i32)((buf >> (bits - sz)) & ((1u << sz) - 1));
                bits -= sz;
                if (v < (1 << (sz - 1))) v -= (1 << sz) - 1;
                if (z < 128) sums[group[z]] += (double)v * weight[z];
            }
            const i32 stride = s->stride;
            const i32 i = uy * s->unitH * stride + ux * s->unitW + scan->blockOffset[j];
            float* plane = s->plane;
            const double a = preds[slotIndex] * weight[0] + 128;
            if (!scan->quarter) {
                plane[i] = (float)a;
                continue;
            }
            const double b = sums[1];
            const double c = sums[2];
            const double d = sums[3];
            plane[i] = (float)(a + b + c + d);
            plane[i + 1] = (float)(a - b + c - d);
            plane[i + stride] = (float)(a + b - c - d);
            plane[i + stride + 1] = (float)(a - b - c + d);
        }
        if (pos - bits / 8 > length) return 1;
    }
    return 0;
}

// A scan's entropy-coded data from `in` (n bytes to the end of the file): the stuffed zeros
// taken out into `out`, the restart markers' places in it into `restarts` (the first is 0; no
// more than `capacity`: the scan has no more segments than that, the rest go unused).
// info[0]: the data's length; info[1]: how many restarts; info[2]: where in `in` the marker
// after the data is.
void unstuff(const u8* in, i32 n, u8* out, i32* restarts, i32 capacity, i32* info) {
    i32 o = 0;
    i32 i = 0;
    i32 count = 1;
    restarts[0] = 0;
    while (i < n) {
        const u8 b = in[i];
        if (b != 0xff) {
            out[o++] = b;
            i++;
            continue;
        }
        const u8 m = i + 1 < n ? in[i + 1] : 0xd9;
        if (m == 0) {
            out[o++] = 0xff;
            i += 2;
            continue;
        }
        if (m == 0xff) {
            i++;
            continue;
        }
        if (m >= 0xd0 && m <= 0xd7) {
            if (count < capacity) restarts[count++] = o;
            i += 2;
            continue;
        }
        break;
    }
    info[0] = o;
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
