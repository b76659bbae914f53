// The mean colour of each cell of a grid laid over an RGBA image: cellColours() in ascii-art.js
// for WebAssembly, with the same bytes out. Every pixel counts whole for the cell its top-left
// corner falls in; a cell's channel is its pixels' sum over their count, rounded to the nearest
// with halves up.
// Freestanding: no C library, every address handed in.

typedef unsigned char u8;
typedef int i32;
typedef unsigned int u32;
typedef unsigned long long u64;

// `firstX` (cols + 1 entries) and `sums` (cols × 4) are room for this function's own use; `out`
// takes cols × rows RGBA.
void cell_colours(const u8* rgba, i32 width, i32 height, i32 cols, i32 rows, u32* firstX, u64* sums, u8* out) {
    // Pixel x is in column min(cols - 1, floor(x · cols / width)), which never goes down as x
    // goes up: each column is one run of pixels, firstX[c] to firstX[c + 1].
    // That is, from ceil(c · width / cols) on.
    for (i32 c = 0; c < cols; c++) {
        const u64 x = ((u64)c * (u64)width + (u64)cols - 1) / (u64)cols;
        firstX[c] = (u32)(x < (u64)width ? x : (u64)width);
    }
    firstX[cols] = (u32)width;
    i32 y = 0;
    for (i32 row = 0; row < rows; row++) {
        for (i32 s = 0; s < cols * 4; s++) sums[s] = 0;
        // The image rows y with min(rows - 1, floor(y · rows / height)) == row.
        for (; y < height && (row == rows - 1 || (i32)(((u64)y * (u64)rows) / (u64)height) == row); y++) {
            const u8* line = rgba + (u64)y * (u64)width * 4;
            for (i32 c = 0; c < cols; c++) {
                u32 r = 0, g = 0, b = 0;
                const u8* p = line + firstX[c] * 4;
                const u8* end = line + firstX[c + 1] * 4;
                for (; p < end; p += 4) {
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
                u64* cell = sums + c * 4;
                cell[0] += r;
                cell[1] += g;
                cell[2] += b;
                cell[3] += firstX[c + 1] - firstX[c];
            }
        }
        u8* q = out + (u64)row * (u64)cols * 4;
        for (i32 s = 0; s < cols * 4; s += 4, q += 4) {
            // An empty cell is black. Division in double, not in integers: three 64-bit integer
            // divisions per cell were most of this function's time. sum / n is never within
            // rounding of a half unless it is one, so floor(sum / n + 0.5) rounds it as the
            // script's Math.round() does, halves up.
            const double n = (double)(sums[s + 3] ? sums[s + 3] : 1);
            q[0] = (u8)(i32)__builtin_floor((double)sums[s] / n + 0.5);
            q[1] = (u8)(i32)__builtin_floor((double)sums[s + 1] / n + 0.5);
            q[2] = (u8)(i32)__builtin_floor((double)sums[s + 2] / n + 0.5);
            q[3] = 255;
        }
    }
}
