/*
 * Encodes item values into the byte store shared by conditions and operations. Callers pick a type
 * by value size, append the item's leading bytes, then its value; a relational condition finally
 * cuts the store back.
 */
#include "tables/current_entry.h"

#include "base/diagnostics.h"

namespace dscc {

int value_size_type(int32_t value, int t1, int t2, int t3) {
    // Negative values fail both range tests and take the widest type: 255 gives t1, 256 gives t2,
    // -1 gives t3.
    if (value >= 0 && value <= 255) return t1;
    if (value >= 256 && value <= 65535) return t2;
    return t3;
}

void append_condition_byte(Context& ctx, uint8_t byte) {
    TableState& t = ctx.tables;
    // The callers cut the store back to its limit after every item, so this
    // only guards the array should one of them not.
    if (t.condition_bytes_used >= CONDITION_BYTES_SIZE) return;
    t.condition_bytes[t.condition_bytes_used++] = byte;
}

bool cut_condition_bytes_at_limit(Context& ctx) {
    TableState& t = ctx.tables;
    if (t.condition_bytes_used <= CONDITION_BYTES_LIMIT) return false;
    report(ctx, msg::too_many_relational_condition_bytes);
    t.condition_bytes_used = CONDITION_BYTES_LIMIT;
    // Makes find_equal_item_string compare bytes directly instead of using its hash index, since
    // later items overwrite the bytes past the limit.
    t.condition_bytes_cut = true;
    return true;
}

void put_value_bytes(Context& ctx, int32_t value, int type, uint8_t second_operand) {
    uint32_t u = static_cast<uint32_t>(value);
    switch (type) {
        case 1:
            append_condition_byte(ctx, static_cast<uint8_t>(u));
            break;
        case 2:
            // 300 is 0x012C, stored as 0x01, then 0x2C.
            append_condition_byte(ctx, static_cast<uint8_t>(u >> 8));
            append_condition_byte(ctx, static_cast<uint8_t>(u));
            break;
        case 3:
            for (int shift = 24; shift >= 0; shift -= 8)
                append_condition_byte(ctx, static_cast<uint8_t>(u >> shift));
            break;
        case 4:
            append_condition_byte(ctx, second_operand);
            break;
        default:
            break;
    }
}

}  // namespace dscc
