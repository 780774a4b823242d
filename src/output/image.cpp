#include "output/image.h"

#include "output/output_file.h"

// The image frame: the fixed header with its size word filled in. The
// format and table sections are written behind it as they are compiled.
void write_image(Context& ctx) {
    long start = tell(ctx);
    for (int i = 0; i < 10; ++i) put_word(ctx, 0);
    put_byte(ctx, 2);
    while (ctx.output.image_offset < static_cast<uint32_t>(IMAGE_HEADER_SIZE)) put_byte(ctx, 0);
    uint32_t size = ctx.output.image_offset;
    seek(ctx, start);
    put_word(ctx, size - 1);
    ctx.output.image_offset = size;
}
