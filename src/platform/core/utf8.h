#pragma once
// One character of a UTF-8 text, for the fast paths that read stored texts without
// making a QString of them.

namespace core {

// Decodes the character at p (p < end); returns its length in bytes, or 0 for one the
// fast paths leave to Qt: bytes that are not UTF-8 (overlong forms and halves of pairs
// included) or a character beyond the first plane.
inline int decodeBmpUtf8(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    const unsigned char b = *p;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        cp = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        return cp >= 0x80 ? 2 : 0;
    }
    if ((b & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        cp = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ? 3 : 0;
    }
    return 0;
}

}  // namespace core
