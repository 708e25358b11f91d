/* libogg's framing and bit packing, as a codec uses them: packets of
 * the sizes that matter to page lacing (0, 254, 255, 256, a page's worth
 * and more) written into a stream of pages and read back through the sync
 * layer; every page's header fields and checksum, and every packet read
 * back, printed. */
#include <ogg/ogg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const long sizes[] = {0, 1, 17, 254, 255, 256, 510, 4096, 65025, 70000, 3};

static unsigned long sum(const unsigned char *p, long n)
{
    unsigned long s = 5381;
    for (long i = 0; i < n; i++) {
        s = (s * 33 + p[i]) & 0xffffffffUL;
    }
    return s;
}

int main(void)
{
    ogg_stream_state out, in;
    ogg_sync_state sync;
    ogg_page page;
    ogg_packet packet;
    const int count = (int)(sizeof sizes / sizeof sizes[0]);
    unsigned char *stream = NULL;
    long streamed = 0;

    ogg_stream_init(&out, 0x1234abcd);
    for (int i = 0; i < count; i++) {
        unsigned char *data = malloc(sizes[i] + 1);
        for (long j = 0; j < sizes[i]; j++) {
            data[j] = (unsigned char)(j * 7 + i);
        }
        packet = (ogg_packet){data, sizes[i], i == 0, i == count - 1, (ogg_int64_t)i * 1000 - 1, i};
        ogg_stream_packetin(&out, &packet);
        free(data);
        while (i == count - 1 ? ogg_stream_flush(&out, &page) : ogg_stream_pageout(&out, &page)) {
            printf("page %ld: header %ld body %ld granule %lld bos %d eos %d crc %02x%02x%02x%02x\n",
                   ogg_page_pageno(&page), page.header_len, page.body_len, (long long)ogg_page_granulepos(&page),
                   ogg_page_bos(&page), ogg_page_eos(&page), page.header[22], page.header[23], page.header[24],
                   page.header[25]);
            stream = realloc(stream, streamed + page.header_len + page.body_len);
            memcpy(stream + streamed, page.header, page.header_len);
            memcpy(stream + streamed + page.header_len, page.body, page.body_len);
            streamed += page.header_len + page.body_len;
        }
    }
    ogg_stream_clear(&out);

    /* Read back, fed in pieces of 4000 bytes. */
    ogg_sync_init(&sync);
    ogg_stream_init(&in, 0x1234abcd);
    for (long fed = 0; fed < streamed; fed += 4000) {
        long n = streamed - fed < 4000 ? streamed - fed : 4000;
        memcpy(ogg_sync_buffer(&sync, n), stream + fed, n);
        ogg_sync_wrote(&sync, n);
        while (ogg_sync_pageout(&sync, &page) == 1) {
            ogg_stream_pagein(&in, &page);
            while (ogg_stream_packetout(&in, &packet) == 1) {
                printf("packet %lld: %ld bytes, granule %lld, sum %08lx\n", (long long)packet.packetno, packet.bytes,
                       (long long)packet.granulepos, sum(packet.packet, packet.bytes));
            }
        }
    }
    ogg_stream_clear(&in);
    ogg_sync_clear(&sync);
    free(stream);

    /* Bit packing, as codecs' headers use it. */
    oggpack_buffer bits;
    oggpack_writeinit(&bits);
    for (int b = 1; b <= 32; b++) {
        oggpack_write(&bits, 0x9e3779b9UL >> (32 - b), b);
    }
    long bytes = oggpack_bytes(&bits);
    printf("packed %ld bytes, sum %08lx\n", bytes, sum(oggpack_get_buffer(&bits), bytes));
    oggpack_readinit(&bits, oggpack_get_buffer(&bits), bytes);
    unsigned long back = 0;
    for (int b = 1; b <= 32; b++) {
        back = (back * 31 + (unsigned long)oggpack_read(&bits, b)) & 0xffffffffUL;
    }
    printf("read back %08lx\n", back);
    oggpack_writeclear(&bits);
    return 0;
}
