/*
 * Checks where ReplyFraming decides that an HTTP reply ends and what body it decodes on the way.
 * Raw replies from two tables are fed to one object in a single call and to a second a byte at a
 * time, and both must agree, so the result may not depend on how a network read split the bytes.
 * Two further tests build oversized replies from the class's own limits and check that decoding is
 * cut off and that framing falls back to the close.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CompressedBody.h"
#include "ReplyFraming.h"

namespace {

using Framing = ReplyFraming::Framing;

// One raw reply and the state expected once its last byte has been fed.
struct Case {
    const char* name;
    std::string reply;
    // False in the rows read to the close, since such a reply ends with its connection and no byte
    // count can finish it.
    bool complete;
    Framing framing;
    // Chunk data alone, without sizes, extensions or trailers. It stays empty for replies framed
    // by length, and text decoded before the framing broke is kept.
    std::string decoded;
};

// Chunk sizes are hexadecimal: in the row with extensions, A announces the ten digits, ";n=v" is
// skipped and the trailer "X: y" stays out of the body. A 204 is complete at the end of its
// headers although its Content-Length says 9.
const Case kCases[] = {
    {"length reached", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", true, Framing::kLength,
     ""},
    {"length not reached", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabc", false,
     Framing::kLength, ""},
    {"length zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, Framing::kLength, ""},
    {"name in any case, value padded", "HTTP/1.1 200 OK\r\ncontent-LENGTH:   2 \r\n\r\nab", true,
     Framing::kLength, ""},
    {"headers not ended", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", false, Framing::kHeaders, ""},
    {"headers ended by bare LFs only", "HTTP/1.1 200 OK\nContent-Length: 0\n\n", true,
     Framing::kLength, ""},
    {"headers ended by a bare LF after CR LF", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\nab", true,
     Framing::kLength, ""},
    {"no framing", "HTTP/1.1 200 OK\r\n\r\nsuccess\nOK\n", false, Framing::kToClose, ""},
    {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
     false, Framing::kToClose, ""},
    {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
     Framing::kToClose, ""},
    {"length too large", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
     false, Framing::kToClose, ""},
    {"no content status", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", true,
     Framing::kLength, ""},
    {"interim status", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", false, Framing::kToClose,
     ""},
    {"chunked complete",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true,
     Framing::kChunked, "abc"},
    {"chunked wins over length",
     "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: "
     "chunked\r\n\r\n1\r\na\r\n0\r\n\r\n",
     true, Framing::kChunked, "a"},
    {"chunked extensions and trailers",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA;n=v\r\n0123456789\r\n0\r\nX: "
     "y\r\n\r\n",
     true, Framing::kChunked, "0123456789"},
    {"chunked with bare LFs", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\nab\n0\n\n",
     true, Framing::kChunked, "ab"},
    {"chunked without last chunk",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", false, Framing::kChunked,
     "abc"},
    {"chunked last chunk without its empty line",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n", false, Framing::kChunked, ""},
    {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\nzz\r\n",
     false, Framing::kToClose, "ab"},
    {"chunk longer than announced",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
     Framing::kToClose, "ab"},
    {"chunk size overflowing",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n", false,
     Framing::kToClose, ""},
    {"other last coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n",
     false, Framing::kToClose, ""},
    {"garbage", "\x01\xfe garbage, no reply here\n\xff more", false, Framing::kHeaders, ""},
};

TEST(ReplyFraming, EndsWhereTheFramingSaysWhetherFedWholeOrByteByByte) {
    // The chunked bodies whose framing breaks, which can never be whole.
    const std::set<std::string> broken = {"bad chunk size", "chunk longer than announced",
                                          "chunk size overflowing"};
    // Rows are tied to the broken set by name, so a renamed row must be renamed there too.
    for (const Case& c : kCases) {
        ReplyFraming whole;
        whole.Feed(c.reply.data(), c.reply.size());
        ReplyFraming bytewise;
        // This puts a split at each position, also between CR and LF and inside a chunk size. The
        // pointer is good for this one call, as the next round has a new byte.
        for (char byte : c.reply) bytewise.Feed(&byte, 1);
        for (const ReplyFraming* framing : {&whole, &bytewise}) {
            EXPECT_EQ(framing->IsComplete(), c.complete) << c.name;
            EXPECT_EQ(framing->GetFraming(), c.framing) << c.name;
            EXPECT_EQ(framing->DecodedBody(), c.decoded) << c.name;
            // Broken is narrower than kToClose: conflicting lengths also fall back to the close,
            // but they are not broken chunk framing.
            EXPECT_EQ(framing->IsBroken(), broken.contains(c.name)) << c.name;
        }
    }
}

// Whether a whole reply leaves its connection for a next request, fed whole or byte by byte.
TEST(ReplyFraming, LeavesTheConnectionOpenOnlyWhenTheReplySaysSoAndEndsByItsFraming) {
    const struct {
        const char* name;
        std::string reply;
        // True needs a complete reply with nothing after it, and a version or Connection header
        // that allows reuse.
        bool open;
    } kReplies[] = {
        {"HTTP/1.1 by length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab", true},
        {"HTTP/1.1 chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", true},
        {"HTTP/1.1 keep-alive said",
         "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n", true},
        {"close said", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nab",
         false},
        {"close among other tokens",
         "HTTP/1.1 200 OK\r\nconnection: Upgrade, CLOSE\r\nContent-Length: 0\r\n\r\n", false},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab", false},
        {"HTTP/1.0 with keep-alive",
         "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nab", true},
        {"no framing", "HTTP/1.1 200 OK\r\n\r\nab", false},
        {"not yet whole", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nab", false},
        {"a byte past the length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabc", false},
        {"a byte past the last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nX", false},
        {"no status line", "garbage\r\nContent-Length: 0\r\n\r\n", false},
    };
    for (const auto& c : kReplies) {
        ReplyFraming whole;
        whole.Feed(c.reply.data(), c.reply.size());
        ReplyFraming bytewise;
        for (char byte : c.reply) bytewise.Feed(&byte, 1);
        // Asked after the last byte because a true answer can turn false: after "ab" with length 2
        // the connection is reusable, and one more "c" ends that.
        EXPECT_EQ(whole.LeavesConnectionOpen(), c.open) << c.name;
        EXPECT_EQ(bytewise.LeavesConnectionOpen(), c.open) << c.name;
    }
}

// A small compressed body may stand for far more than any reply: decoding stops at the limit.
TEST(ReplyFraming, DecodedBodyStopsAtItsLimit) {
    // One repeated character compresses to very little, while its decoded size passes the limit by
    // 4096 bytes.
    const std::string zeros(ReplyFraming::kMaxDecodedBody + 4096, '0');
    // In zlib's convention 15 is the largest window, and adding 16 asks for a gzip wrapper, which
    // has to match the Content-Encoding below.
    const std::string gzip = Compressed(zeros, 15 + 16);
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                              std::to_string(gzip.size()) + "\r\n\r\n" + gzip;
    std::string body;
    // The two calls treat the same reply differently: Body succeeds with the text cut at the
    // limit, whereas Decompressed reports failure.
    ASSERT_TRUE(ReplyFraming::Body(reply, &body));
    EXPECT_EQ(body.size(), ReplyFraming::kMaxDecodedBody);
    std::string decoded;
    EXPECT_FALSE(ReplyFraming::Decompressed(reply, &decoded));
}

TEST(ReplyFraming, HeaderBlockBeyondTheLimitIsReadToTheClose) {
    // The X value alone fills the limit, so the Content-Length line lies beyond it. If that line
    // were still read, the framing would be kLength and the reply complete.
    std::string reply = "HTTP/1.1 200 OK\r\nX: " + std::string(ReplyFraming::kMaxHeaderBlock, 'a') +
                        "\r\nContent-Length: 0\r\n\r\n";
    ReplyFraming framing;
    // The limit is passed partway through the loop, so feeding goes on after the framing has been
    // settled. The last piece is cut to what remains.
    for (size_t i = 0; i < reply.size(); i += 1000)
        framing.Feed(reply.data() + i, std::min<size_t>(1000, reply.size() - i));
    EXPECT_EQ(framing.GetFraming(), Framing::kToClose);
    EXPECT_FALSE(framing.IsComplete());
}

}  // namespace
