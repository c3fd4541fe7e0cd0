/*
 * Turns the text blocks that describe a constant, a ramp over time or a table into numbers ready
 * for sampling. Each reader opens its block and takes keys until the closing brace; an unknown
 * word is logged and fails the read. The counts have to stand before the inner block of points,
 * because the arrays are sized when that block opens. A ramp without points is refused, while a
 * table without them becomes a single zero.
 */
#include "particles/attractors/value_sources.h"

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"

namespace vk2::rend {

namespace {

bool OpenBlock(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    return true;
}

// A count key's integer; a token that is no number gives 0.
int ReadCount(Lexan& lexer) {
    int n = 0;
    if (!lexer.ReadInt(&n)) return 0;
    return n;
}

// Peeks the next token of a points block: 1 a value follows, 0 the block
// ended ("}" consumed), -1 the end of the input.
int NextPoint(Lexan& lexer) {
    LexanToken t;
    if (!lexer.PeekToken(&t)) return -1;
    if (t.IsChar('}')) {
        lexer.ReadToken(&t);
        return 0;
    }
    // The value itself stays unread, so the caller's ReadFloat gets it.
    return 1;
}

bool UnknownToken(const LexanToken& t) {
    VK2_ERROR("Unknown token '%s'", t.Text().CStr());
    return false;
}

}  // namespace

// *value keeps what the caller put there when the block names no value; if the key is repeated,
// the last one counts.
bool ReadValueSource(Lexan& lexer, float* value) {
    if (!OpenBlock(lexer)) return false;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) return true;
        if (t.Equals("value")) {
            if (!lexer.ReadFloat(value)) return false;
            continue;
        }
        return UnknownToken(t);
    }
    return true;
}

bool Ramp::Read(Lexan& lexer) {
    if (!OpenBlock(lexer)) return false;
    float lo = 0.0f, hi = 1.0f;
    uint32_t count = 0;
    bool block = false;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        if (t.Equals("min_value")) {
            lexer.ReadFloat(&lo);
        } else if (t.Equals("max_value")) {
            lexer.ReadFloat(&hi);
        } else if (t.Equals("num_points")) {
            // A negative count wraps to a huge one, 4294967295 for -1, and so meets the limit
            // check below.
            count = uint32_t(ReadCount(lexer));
        } else if (t.IsChar('{')) {
            if (count > kMaxSourcePoints) {
                VK2_ERROR("Too many points in Table");
                return false;
            }
            block = true;
            times.assign(count, 0);
            values.assign(count, 0.0f);
            uint32_t i = 0;
            float time = 0.0f, w = 0.0f;
            int next;
            // NextPoint has to be asked before i is compared: after the last expected pair it
            // still consumes the inner "}", which would otherwise close the outer block too early.
            // Surplus values fall to the outer loop, which refuses them as unknown.
            while ((next = NextPoint(lexer)) == 1 && i < count) {
                lexer.ReadFloat(&time);
                lexer.ReadFloat(&w);
                // 0.5 is stored as 32768. A time of 1 would be 65536, whose low 16 bits are 0, so
                // times from 1 up are pinned to 65535.
                times[i] = time >= 1.0f ? 65535 : ToFixed16(time, 65536.0f);
                // w is a share of the range, applied at once, so min_value and max_value must come
                // before the points: 2, 6 and w 0.25 give 3.
                values[i] = lo + (hi - lo) * w;
                ++i;
            }
            // The pairs read are the ramp.
            times.resize(i);
            values.resize(i);
            if (next == -1) break;
        } else {
            return UnknownToken(t);
        }
    }
    return block && !times.empty();
}

// Linear between neighbouring points, and held at the first or last value outside them. With times
// 0 and 32768 and values 0 and 10, t 8192 gives f 0.25 and the result 2.5.
float Ramp::Evaluate(uint16_t t) const {
    const size_t n = times.size();
    if (n == 0) return 0.0f;
    if (t <= times[0]) return values[0];
    for (size_t i = 1; i < n; ++i) {
        // Earlier checks have shown that t is not below times[i - 1], so the span here is above
        // zero even where two points share a time.
        if (t < times[i]) {
            const int32_t span = int32_t(times[i]) - int32_t(times[i - 1]);
            const float f = float(int32_t(t) - int32_t(times[i - 1])) / float(span);
            return values[i - 1] + f * (values[i] - values[i - 1]);
        }
    }
    return values[n - 1];
}

bool Table1D::Read(Lexan& lexer) {
    if (!OpenBlock(lexer)) return false;
    uint16_t count = 0;
    bool block = false;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        if (t.Equals("num_points")) {
            count = uint16_t(ReadCount(lexer));
        } else if (t.IsChar('{')) {
            if (count > kMaxSourcePoints) {
                VK2_ERROR("Too many points in Table");
                return false;
            }
            block = true;
            // The count fixes the size, and slots the text does not fill stay 0: num_points 4 with
            // the values 1 and 2 gives 1, 2, 0, 0.
            points.assign(count, 0.0f);
            uint32_t i = 0;
            int next;
            while ((next = NextPoint(lexer)) == 1) {
                if (i == count) {
                    VK2_ERROR("Too many points in Table");
                    break;
                }
                float v = 0.0f;
                if (!lexer.ReadFloat(&v)) {
                    ++i;
                    VK2_ERROR("Can't read point in Table");
                    break;
                }
                points[i++] = v;
            }
            if (next == -1) break;
        } else {
            return UnknownToken(t);
        }
    }
    // At least one point must exist, or size - 1 would wrap and last would be 65535.
    if (!block || points.empty()) points.assign(1, 0.0f);
    last = uint16_t(points.size() - 1);
    return true;
}

bool Table2D::Read(Lexan& lexer) {
    if (!OpenBlock(lexer)) return false;
    uint16_t columns = 0, rows = 0;
    uint16_t blockRows = 0, blockColumns = 0;
    bool block = false;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) break;
        if (t.Equals("num_columns")) {
            columns = uint16_t(ReadCount(lexer));
        } else if (t.Equals("num_rows")) {
            rows = uint16_t(ReadCount(lexer));
        } else if (t.IsChar('{')) {
            // Widened before multiplying, as two 16-bit counts can overflow int: 65535 x 65535 is
            // 4294836225, which still fits in uint32_t.
            const uint32_t n = uint32_t(columns) * rows;
            if (n > kMaxSourcePoints) {
                VK2_ERROR("Too many points in Table");
                return false;
            }
            block = true;
            // Copied because a count key after the points can still change rows and columns.
            blockRows = rows;
            blockColumns = columns;
            values.assign(n, 0.0f);
            uint32_t i = 0;
            int next;
            // As in Ramp::Read, NextPoint comes first so that the inner "}" is consumed once the
            // table is full.
            while ((next = NextPoint(lexer)) == 1 && i < n) {
                float v = 0.0f;
                if (!lexer.ReadFloat(&v)) {
                    ++i;
                    VK2_ERROR("Can't read point in Table");
                    break;
                }
                values[i++] = v;
            }
            if (next == -1) break;
        } else {
            return UnknownToken(t);
        }
    }
    // A zero in either count leaves no values; the 1 x 1 table then keeps both last indices at 0
    // instead of letting them wrap.
    if (!block || values.empty()) {
        values.assign(1, 0.0f);
        blockRows = blockColumns = 1;
    }
    // The shape is the one the values were read with.
    lastRow = uint16_t(blockRows - 1);
    lastColumn = uint16_t(blockColumns - 1);
    return true;
}

}  // namespace vk2::rend
