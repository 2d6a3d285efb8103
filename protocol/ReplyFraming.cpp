#include "ReplyFraming.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Inflater.h"

namespace {

// No real body is this long; a larger count is treated as no framing at all.
constexpr uint64_t kMaxContentLength = uint64_t(1) << 48;

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

// Lines are split at LF alone, so the CR before it is still at the end of a line and is removed
// here with the blanks.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// Whether a comma-separated header value holds token, in any case.
bool HasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        if (EqualsIgnoringCase(Trim(value.substr(0, comma)), token)) return true;
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return false;
}

// A Content-Length value: decimal digits only. False for anything else.
bool ParseLength(std::string_view text, uint64_t* length) {
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
        // Checked after each digit, so value is at most 2^48 before the next multiplication and
        // cannot overflow 64 bits.
        if (value > kMaxContentLength) return false;
    }
    *length = value;
    return true;
}

}  // namespace

size_t ReplyFraming::HeaderEnd(std::string_view text, size_t from, size_t* length) {
    for (size_t lineFeed = text.find('\n', from); lineFeed != std::string_view::npos;
         lineFeed = text.find('\n', lineFeed + 1)) {
        const std::string_view rest = text.substr(lineFeed + 1);
        if (rest.starts_with('\n')) {
            *length = 2;
            return lineFeed;
        }
        if (rest.starts_with("\r\n")) {
            *length = 3;
            return lineFeed;
        }
    }
    return std::string_view::npos;
}

namespace {

// The body after the header block, freed of the chunked coding when the headers name it, and
// in headerEnd where the header block ends; false without a header end.
bool Dechunked(std::string_view reply, ReplyFraming* framing, std::string_view* coded,
               size_t* headerEnd) {
    size_t length = 0;
    *headerEnd = ReplyFraming::HeaderEnd(reply, 0, &length);
    if (*headerEnd == std::string_view::npos) return false;
    *coded = reply.substr(*headerEnd + length);
    framing->Feed(reply.data(), *headerEnd + length);
    if (framing->GetFraming() == ReplyFraming::Framing::kChunked) {
        framing->Feed(coded->data(), coded->size());
        *coded = framing->DecodedBody();
    }
    return true;
}

bool Inflate(std::string_view coded, const std::string& coding, std::string* body) {
    const Inflater::Format format =
        coding == "deflate" ? Inflater::Format::kDeflate : Inflater::Format::kGzip;
    return Inflater::Inflate(coded, format, ReplyFraming::kMaxDecodedBody, body);
}

}  // namespace

bool ReplyFraming::IsCompressed() const {
    return fContentCoding == "gzip" || fContentCoding == "x-gzip" || fContentCoding == "deflate";
}

bool ReplyFraming::Body(std::string_view reply, std::string* body) {
    ReplyFraming framing;
    std::string_view coded;
    size_t end = 0;
    if (!Dechunked(reply, &framing, &coded, &end)) return false;
    body->clear();
    if (framing.IsCompressed())
        Inflate(coded, framing.ContentCoding(), body);
    else
        body->assign(coded);
    return true;
}

bool ReplyFraming::Decompressed(std::string_view reply, std::string* decoded) {
    ReplyFraming framing;
    std::string_view coded;
    size_t end = 0;
    if (!Dechunked(reply, &framing, &coded, &end)) return false;
    // An interim answer's coding belongs to no body.
    const bool interim = framing.Status() >= 100 && framing.Status() < 200;
    std::string body;
    if (interim || !framing.IsCompressed() || !Inflate(coded, framing.ContentCoding(), &body))
        return false;
    // The header lines that described the coded body no longer apply.
    std::string_view headers = reply.substr(0, end + 1);
    // The status line stays whatever it holds.
    const std::string_view statusLine = headers.substr(0, headers.find('\n') + 1);
    headers.remove_prefix(statusLine.size());
    decoded->assign(statusLine);
    while (!headers.empty()) {
        const size_t lineEnd = headers.find('\n');
        const std::string_view line = headers.substr(0, lineEnd + 1);
        headers.remove_prefix(line.size());
        const std::string_view name = Trim(line.substr(0, line.find(':')));
        if (EqualsIgnoringCase(name, "Content-Encoding") ||
            EqualsIgnoringCase(name, "Content-Length") ||
            EqualsIgnoringCase(name, "Transfer-Encoding"))
            continue;
        decoded->append(line);
    }
    *decoded += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return true;
}

int ReplyFraming::StatusCode(std::string_view statusLine) {
    // "HTTP/1.1 200 OK": three digits follow the first space.
    const size_t space = statusLine.find(' ');
    // "HTTP/1.1 200" has its space at 8 and 12 characters, just enough; "HTTP/1.1 20" has 11 and
    // gives -1.
    if (statusLine.substr(0, 5) != "HTTP/" || space == std::string_view::npos ||
        statusLine.size() < space + 4)
        return -1;
    int status = 0;
    for (size_t i = space + 1; i < space + 4; i++) {
        if (statusLine[i] < '0' || statusLine[i] > '9') return -1;
        status = status * 10 + (statusLine[i] - '0');
    }
    return status;
}

bool ReplyFraming::AwaitsMore() const {
    switch (fFraming) {
        case Framing::kHeaders: {
            // The bytes so far begin like a status line, or are the start of one.
            constexpr std::string_view kStatusStart = "HTTP/";
            // Compares only as many characters as have come, up to five: "HT" still awaits more,
            // "HX" does not, and no bytes at all promise nothing.
            const std::string_view start =
                std::string_view(fHeaders).substr(0, kStatusStart.size());
            return !start.empty() && kStatusStart.substr(0, start.size()) == start;
        }
        case Framing::kLength:
        case Framing::kChunked:
            return !fComplete;
        case Framing::kToClose:
            break;
    }
    return false;
}

void ReplyFraming::Feed(const char* data, size_t size) {
    if (size == 0) return;
    if (fComplete) {
        fOverrun = true;
        return;
    }
    if (fFraming == Framing::kHeaders)
        _FeedHeaders(data, size);
    else
        _FeedBody(data, size);
}

void ReplyFraming::_FeedHeaders(const char* data, size_t size) {
    // Only the part that can still hold the header end within the limit is kept.
    size_t room = kMaxHeaderBlock - fHeaders.size();
    size_t searchFrom = fHeaders.size() >= 2 ? fHeaders.size() - 2 : 0;
    size_t kept = std::min(size, room);
    fHeaders.append(data, kept);
    size_t endLength = 0;
    size_t end = HeaderEnd(fHeaders, searchFrom, &endLength);
    if (end == std::string::npos) {
        if (fHeaders.size() >= kMaxHeaderBlock) {
            fFraming = Framing::kToClose;
            std::string().swap(fHeaders);
        }
        return;
    }
    size_t bodyStart = end + endLength;
    // Bytes of this feed that came after the header end, counting those beyond the kept part.
    size_t consumed = bodyStart - (fHeaders.size() - kept);
    fHeaders.resize(end);
    _ParseHeaders();
    std::string().swap(fHeaders);
    _FeedBody(data + consumed, size - consumed);
}

void ReplyFraming::_ParseHeaders() {
    std::string_view block = fHeaders;
    bool haveLength = false, badLength = false, haveCoding = false, chunked = false;
    bool saysClose = false, saysKeepAlive = false;
    uint64_t length = 0;
    bool first = true;
    while (!block.empty() || first) {
        size_t lineEnd = block.find('\n');
        std::string_view line = block.substr(0, lineEnd);
        block = lineEnd == std::string_view::npos ? std::string_view() : block.substr(lineEnd + 1);
        if (first) {
            first = false;
            fStatus = StatusCode(line);
            fStatusLine = Trim(line);
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = Trim(line.substr(0, colon));
        std::string_view value = Trim(line.substr(colon + 1));
        if (EqualsIgnoringCase(name, "Content-Length")) {
            uint64_t parsed = 0;
            if (!ParseLength(value, &parsed) || (haveLength && parsed != length)) badLength = true;
            haveLength = true;
            length = parsed;
        } else if (EqualsIgnoringCase(name, "Connection")) {
            saysClose = saysClose || HasToken(value, "close");
            saysKeepAlive = saysKeepAlive || HasToken(value, "keep-alive");
        } else if (EqualsIgnoringCase(name, "Location")) {
            fLocation = value;
        } else if (EqualsIgnoringCase(name, "X-Squid-Error")) {
            fProxyError = value;
        } else if (EqualsIgnoringCase(name, "Content-Encoding")) {
            const size_t comma = value.rfind(',');
            fContentCoding =
                Trim(comma == std::string_view::npos ? value : value.substr(comma + 1));
            for (char& c : fContentCoding)
                if (c >= 'A' && c <= 'Z') c = char(c + 32);
        } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
            // The codings apply in order; only a body whose last coding is chunked ends by
            // itself.
            haveCoding = true;
            size_t comma = value.rfind(',');
            std::string_view last =
                Trim(comma == std::string_view::npos ? value : value.substr(comma + 1));
            chunked = EqualsIgnoringCase(last, "chunked");
        }
    }
    // HTTP/1.1 keeps the connection unless it says otherwise; HTTP/1.0 only when it says so.
    const bool http11 = fStatusLine.starts_with("HTTP/1.1");
    fPersistent = !saysClose && (http11 || (fStatusLine.starts_with("HTTP/1.0") && saysKeepAlive));
    if (fStatus >= 100 && fStatus < 200) {
        // An interim answer; the real reply follows after it.
        fFraming = Framing::kToClose;
    } else if (fStatus == 204 || fStatus == 304) {
        fFraming = Framing::kLength;
        fComplete = true;
    } else if (haveCoding) {
        fFraming = chunked ? Framing::kChunked : Framing::kToClose;
    } else if (haveLength && !badLength) {
        fFraming = Framing::kLength;
        fLength = length;
        fComplete = fLength == 0;
    } else {
        fFraming = Framing::kToClose;
    }
}

void ReplyFraming::_FeedBody(const char* data, size_t size) {
    if (fComplete) return;
    switch (fFraming) {
        case Framing::kLength:
            fReceived += size;
            fComplete = fReceived >= fLength;
            fOverrun = fReceived > fLength;
            break;
        case Framing::kChunked:
            _FeedChunked(data, size);
            break;
        case Framing::kHeaders:
        case Framing::kToClose:
            break;
    }
}

bool ReplyFraming::_EndChunkLine() {
    if (!fSizeHasDigits) return false;
    fSizeHasDigits = false;
    fLineLength = 0;
    // A size of zero marks the last chunk, after which only trailer lines follow; any other size
    // leads to that many data bytes.
    fChunkState = fChunkLeft == 0 ? ChunkState::kTrailer : ChunkState::kData;
    return true;
}

void ReplyFraming::_FeedChunked(const char* data, size_t size) {
    size_t i = 0;
    bool broken = false;
    while (i < size && !fComplete && !broken) {
        char c = data[i];
        switch (fChunkState) {
            case ChunkState::kSize:
                if (int digit = HexValue(c); digit >= 0) {
                    if (fChunkLeft > (kMaxContentLength >> 4)) {
                        broken = true;
                        break;
                    }
                    fChunkLeft = fChunkLeft * 16 + uint64_t(digit);
                    fSizeHasDigits = true;
                    fLineLength++;
                } else if (c == '\n') {
                    broken = !_EndChunkLine();
                } else if (fSizeHasDigits && (c == ';' || c == ' ' || c == '\t' || c == '\r')) {
                    fChunkState = ChunkState::kExtension;
                    fLineLength++;
                } else {
                    broken = true;
                }
                i++;
                break;
            case ChunkState::kExtension:
                if (c == '\n')
                    broken = !_EndChunkLine();
                else
                    fLineLength++;
                i++;
                break;
            case ChunkState::kData: {
                size_t take = size_t(std::min<uint64_t>(fChunkLeft, size - i));
                fDecoded.append(data + i, take);
                fChunkLeft -= take;
                i += take;
                if (fChunkLeft == 0) fChunkState = ChunkState::kDataEnd;
                break;
            }
            case ChunkState::kDataEnd:
                if (c == '\n')
                    fChunkState = ChunkState::kSize;
                else if (c != '\r')
                    broken = true;
                i++;
                break;
            case ChunkState::kTrailer:
                // Trailer fields end with an empty line.
                if (c == '\n') {
                    if (fLineLength == 0) fComplete = true;
                    fLineLength = 0;
                } else if (c != '\r') {
                    fLineLength++;
                }
                i++;
                break;
        }
        if (fLineLength > kMaxChunkLine) broken = true;
    }
    // Bytes after the last chunk are no part of this reply.
    fOverrun = fComplete && i < size;
    if (broken) {
        fFraming = Framing::kToClose;
        fBroken = true;
    }
}
