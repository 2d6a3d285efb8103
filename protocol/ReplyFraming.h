// Follows an HTTP reply as its bytes arrive and tells when it is complete: at the end of a body
// announced by Content-Length, or after the last chunk of a chunked body. A reply without either
// framing (or with a broken one) is never complete here; it ends at the close or the time-out.
// It also undoes the chunked coding. The header block ends at the first LF CR LF, the same place
// where ResponseBlockManager finds the body. One thread feeds it; feeding the bytes in any split
// gives the same result as feeding them at once.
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

    void Feed(const char* data, size_t size);

    // The status code of a status line ("HTTP/1.1 301 Moved Permanently" gives 301), or -1 when
    // the line is no HTTP status line.
    static int StatusCode(std::string_view statusLine);

    bool IsComplete() const { return fComplete; }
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
    Framing GetFraming() const { return fFraming; }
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
    std::string fHeaders;
    int fStatus = -1;
    std::string fStatusLine;
    std::string fLocation;
    uint64_t fLength = 0;
    uint64_t fReceived = 0;

    ChunkState fChunkState = ChunkState::kSize;
    uint64_t fChunkLeft = 0;
    bool fSizeHasDigits = false;
    size_t fLineLength = 0;
    std::string fDecoded;
};
