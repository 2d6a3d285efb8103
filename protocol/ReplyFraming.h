// Follows an HTTP reply as its bytes arrive and tells when it is complete: at the end of a body
// announced by Content-Length, or after the last chunk of a chunked body. A reply without either
// framing is never complete here; it ends at the close or the time-out, and a chunked body whose
// framing breaks is never complete either (IsBroken). It also undoes the chunked coding, and
// Body gives a whole reply's body freed of its codings. The header block ends at its first
// empty line, CR LF or a bare LF (HeaderEnd), the same place where ResponseBlockManager finds
// the body. One thread feeds it; feeding the bytes in any split gives the same result as
// feeding them at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ReplyFraming {
public:
    enum class Framing {
        kHeaders,  // the header block has not ended yet
        kLength,   // the body is Content-Length bytes long
        kChunked,  // the body is chunked
        kToClose,  // no usable framing: the body runs to the end of the connection
    };

    // The longest header block and chunk-size or trailer line followed; beyond them the reply
    // is read to its close.
    static constexpr size_t kMaxHeaderBlock = 64 * 1024;
    static constexpr size_t kMaxChunkLine = 4096;

    // A decoded body never grows beyond this (a small compressed body may stand for far more).
    static constexpr size_t kMaxDecodedBody = 16 * 1024 * 1024;

    void Feed(const char* data, size_t size);

    // Where the header block of text ends, searching from from: the offset of the LF that ends
    // its last line, and in length the bytes of the end ("\n\r\n" or "\n\n"); npos without one.
    static size_t HeaderEnd(std::string_view text, size_t from, size_t* length);
    // The body of a reply as far as it came, freed of its chunked coding and its gzip or deflate
    // content coding; false without a header end. A coding that breaks keeps what was decoded
    // before the fault.
    static bool Body(std::string_view reply, std::string* body);
    // A whole reply whose body has a gzip or deflate content coding, given back with the body
    // decoded (so it holds no zero byte that ends the text early) and framed by its length: the
    // status line and the other headers as they came. False when the coding is broken.
    static bool Decompressed(std::string_view reply, std::string* decoded);
    // Whether the reply's content coding is one that Body and Decompressed undo.
    bool IsCompressed() const;

    // The status code of a status line ("HTTP/1.1 301 Moved Permanently" gives 301), or -1 when
    // the line is no HTTP status line.
    static int StatusCode(std::string_view statusLine);

    bool IsComplete() const { return fComplete; }
    // Whether the chunked framing broke: such a reply can never be whole.
    bool IsBroken() const { return fBroken; }
    // Whether the reply has promised more than has come: its header block began as an HTTP
    // status line and has not ended yet, or its Content-Length or chunked body has not ended.
    // A reply without usable framing promises nothing.
    bool AwaitsMore() const;
    // For a Content-Length body: the length announced and the bytes of it that came.
    uint64_t AnnouncedLength() const { return fLength; }
    uint64_t BodyReceived() const { return fReceived; }
    // Once the header block has ended: the status code (-1 without a status line), the status
    // line without its line end, and the value of the "Location" header (empty without one).
    int Status() const { return fStatus; }
    const std::string& StatusLine() const { return fStatusLine; }
    const std::string& Location() const { return fLocation; }
    // The "X-Squid-Error" header, by which a proxy marks an answer as its own; empty without.
    const std::string& ProxyError() const { return fProxyError; }
    // The "Content-Encoding" header's last coding, lower-cased; empty without one.
    const std::string& ContentCoding() const { return fContentCoding; }
    Framing GetFraming() const { return fFraming; }
    // Whether the connection may carry a next request once this reply is whole: its status line
    // is HTTP/1.1 without "Connection: close", or HTTP/1.0 with "Connection: keep-alive", its
    // framing ends it, and no byte came after its end.
    bool LeavesConnectionOpen() const {
        return fComplete && fPersistent && !fOverrun && fFraming != Framing::kToClose;
    }
    // The chunked body with its framing removed, as far as it arrived and was well-formed.
    const std::string& DecodedBody() const { return fDecoded; }

private:
    enum class ChunkState { kSize, kExtension, kData, kDataEnd, kTrailer };

    void _FeedHeaders(const char* data, size_t size);
    void _ParseHeaders();
    void _FeedBody(const char* data, size_t size);
    void _FeedChunked(const char* data, size_t size);
    // A line of chunk framing ended; false when it was malformed.
    bool _EndChunkLine();

    Framing fFraming = Framing::kHeaders;
    bool fComplete = false;
    bool fBroken = false;
    bool fPersistent = false;
    bool fOverrun = false;
    std::string fHeaders;
    int fStatus = -1;
    std::string fStatusLine;
    std::string fLocation;
    std::string fProxyError;
    std::string fContentCoding;
    uint64_t fLength = 0;
    uint64_t fReceived = 0;

    ChunkState fChunkState = ChunkState::kSize;
    uint64_t fChunkLeft = 0;
    bool fSizeHasDigits = false;
    size_t fLineLength = 0;
    std::string fDecoded;
};
