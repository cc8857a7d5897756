/*
 * Converts text to CP932 bytes and back through an ICU converter that each call opens for itself
 * and that closes when its owning pointer goes out of scope. Empty input, a converter that fails
 * to open and a failed conversion all give an empty result, so a caller can't tell them apart.
 */
#include "platform/core/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace core {
namespace {
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openCp932() {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-932", &status));
    if (U_FAILURE(status)) return nullptr;
    // One replacement byte for what the code page cannot hold.
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    return c;
}
}  // namespace

QByteArray toCp932(const QString& text) {
    ConverterPtr c = openCp932();
    if (!c || text.isEmpty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    // Two bytes per UTF-16 unit plus 8 spare: a text of 3 units gets 14 bytes.
    QByteArray out(text.size() * 2 + 8, Qt::Uninitialized);
    int32_t n = ucnv_fromUChars(c.get(), out.data(), out.size(), src, text.size(), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // ICU returns at once when handed a failed status, so it is cleared before the retry; n
        // already holds the length needed.
        status = U_ZERO_ERROR;
        out.resize(n + 1);
        n = ucnv_fromUChars(c.get(), out.data(), out.size(), src, text.size(), &status);
    }
    if (U_FAILURE(status)) return {};
    out.resize(n);
    return out;
}

QString fromCp932(const QByteArray& bytes) {
    ConverterPtr c = openCp932();
    if (!c || bytes.isEmpty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    QString out(bytes.size() + 8, Qt::Uninitialized);
    int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), out.size(),
                              bytes.constData(), bytes.size(), &status);
    if (U_FAILURE(status)) return {};
    out.resize(n);
    return out;
}

}  // namespace core
