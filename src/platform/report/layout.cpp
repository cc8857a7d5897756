/*
 * Builds report layouts in memory and turns values and captions into the text that is printed. A
 * Layout appends sections and a Section appends controls; each builder call returns a reference to
 * the stored object, so further calls adjust it in place. Fonts flow down by copying, from layout
 * to section when the section is added and from section to control when the control is added, so
 * defaults must be set first. The second half stands apart from the layout objects: a number
 * format is parsed into its pieces, which are then assembled around the rounded digits of a value,
 * and caption codes are replaced from a context.
 */
#include "platform/report/layout.h"

#include <QDateTime>
#include <cmath>
#include <stdexcept>

namespace report {

Control& Control::size(double points) {
    font.size = points;
    return *this;
}

Control& Control::bold(bool on) {
    font.bold = on;
    return *this;
}

Control& Control::family(const QString& fontFamily) {
    font.family = fontFamily;
    return *this;
}

// Sets only what each style names, on top of what the control already has. Size and family are
// left alone, so they may be set before or after; Plain also leaves bold and alignment as they
// were, and FieldLabel leaves bold.
Control& Control::styled(Style s) {
    switch (s) {
    case Style::Plain:
        foreColor = Qt::black;
        backColor.reset();
        break;
    case Style::TitleBand:
        foreColor = Qt::white;
        backColor = QColor(Qt::black);
        font.bold = true;
        alignment = Align::Center;
        break;
    case Style::HeadingBand:
        foreColor = Qt::white;
        backColor = kDarkGrey;
        font.bold = true;
        alignment = Align::Center;
        break;
    case Style::FieldLabel:
        foreColor = Qt::black;
        backColor = kLightGrey;
        alignment = Align::Left;
        break;
    }
    return *this;
}

Control& Section::add(Control c) {
    // Overwrites whatever font the control came with, so font changes have to be made on the
    // returned reference, after adding.
    c.font = defaultFont_;
    controls.push_back(std::move(c));
    return controls.back();
}

Control& Section::label(int left, int top, int width, int height, const QString& caption) {
    Control c;
    c.kind = ControlKind::Label;
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.caption = caption;
    return add(std::move(c));
}

Control& Section::field(int left, int top, int width, int height, const QString& column) {
    Control c;
    c.kind = ControlKind::Field;
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.column = column;
    return add(std::move(c));
}

Control& Section::total(int left, int top, int width, int height, const QString& levelName, const QString& column) {
    Control c;
    c.kind = ControlKind::Total;
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.level = levelName;
    c.column = column;
    return add(std::move(c));
}

Control& Section::rule(int left, int top, int width) {
    Control c;
    c.kind = ControlKind::Rule;
    c.left = left, c.top = top, c.width = width, c.height = 0;
    return add(std::move(c));
}

Control& Section::band(int left, int top, int width, int height, const QColor& fillColour, bool withBorder) {
    Control c;
    c.kind = ControlKind::Band;
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.backColor = fillColour;
    c.border = withBorder;
    return add(std::move(c));
}

Control& Section::bar(int left, int top, int width) { return band(left, top, width, kBarHeight, Qt::black); }

Control& Section::continuation(int left, int top, int width, int height, Control& of) {
    int from = -1;
    // The field is found by its address, not by its content, so a copy of a control or one from
    // another section is rejected.
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (&controls[i] == &of) from = static_cast<int>(i);
    if (from < 0 || of.kind != ControlKind::Field || of.continuedIn >= 0)
        throw std::invalid_argument("a continuation needs a field of its section that has none");
    // Copied before the field is changed below, so the new box takes over its column, level, font,
    // colours and value kind.
    Control c = of;
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.grows = true;
    c.backColor.reset();
    c.continues = from;
    of.grows = false;
    // The size before the push is the index the new box is about to get. Continuing control 2 of a
    // section with 5 controls sets continuedIn to 5 on the field and continues to 2 on the box.
    of.continuedIn = static_cast<int>(controls.size());
    // Pushed directly because add() would replace the copied font with the section's default.
    controls.push_back(std::move(c));
    return controls.back();
}

int Section::indexOf(const Control& c) const {
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (&controls[i] == &c) return static_cast<int>(i);
    throw std::invalid_argument("not a control of this section");
}

Layout::Layout(QString n, QString c, QString cmd) : name(std::move(n)), caption(std::move(c)), command(std::move(cmd)) {}

Section& Layout::add(SectionKind kind, const QString& sectionName, int height, const QString& level) {
    Section s;
    s.kind = kind;
    s.name = sectionName;
    s.height = height;
    s.level = level;
    // A copy: changing the layout's defaultFont later does not reach sections already added.
    s.defaultFont_ = defaultFont;
    sections_.push_back(std::move(s));
    // Stays valid while more sections are added, since appending to a deque does not move its
    // elements.
    return sections_.back();
}

Section& Layout::section(int index) {
    if (index < 1 || index > sectionCount())
        throw std::out_of_range("report section index out of range");
    return sections_[static_cast<std::size_t>(index - 1)];
}

const Section& Layout::section(int index) const {
    // The cast is only there to share the range check; the other overload changes nothing and the
    // result is const again.
    return const_cast<Layout*>(this)->section(index);
}

// ---- formats -------------------------------------------------------------------

namespace {

struct NumberFormat {
    QString prefix, suffix;
    bool grouping = false;
    int minInteger = 0;   // '0' places before the point
    int decimals = 0;     // places after the point
    bool hasDigits = false;
};

// Literal text of a format: "quoted" runs and \x escapes; a backslash prints as the yen sign.
NumberFormat parseFormat(const QString& f) {
    // Reads the format once, left to right. For kYenFormat the quoted backslash gives the prefix
    // "¥", the comma after the first # turns grouping on, and the single 0 gives minInteger 1 with
    // no decimals.
    NumberFormat nf;
    bool inDigits = false, afterPoint = false, digitsDone = false;
    auto literal = [&](QChar ch) {
        if (ch == QLatin1Char('\\')) ch = QChar(0x00A5);
        (nf.hasDigits ? nf.suffix : nf.prefix).append(ch);
        // Literal text after the digits closes the number: any later #, 0, comma or point is
        // literal too and joins the suffix.
        if (nf.hasDigits) digitsDone = true;
    };
    for (int i = 0; i < f.size(); ++i) {
        const QChar ch = f[i];
        if (ch == QLatin1Char('"')) {
            const int end = f.indexOf(QLatin1Char('"'), i + 1);
            // Without a closing quote the rest of the format is literal, and setting i to the size
            // ends the loop.
            const QString run = f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            for (QChar c : run) literal(c);
            i = end < 0 ? f.size() : end;
            inDigits = false;
        } else if (ch == QLatin1Char('\\') && i + 1 < f.size()) {
            literal(f[++i]);
            inDigits = false;
        } else if (!digitsDone && (ch == QLatin1Char('#') || ch == QLatin1Char('0'))) {
            nf.hasDigits = inDigits = true;
            if (afterPoint) ++nf.decimals;
            else if (ch == QLatin1Char('0')) ++nf.minInteger;
        } else if (!digitsDone && inDigits && ch == QLatin1Char(',') && !afterPoint) {
            nf.grouping = true;
        } else if (!digitsDone && ch == QLatin1Char('.') && (inDigits || !nf.hasDigits)) {
            // A point may also open the number, as in ".00", which gives two decimals and no
            // required integer digit.
            afterPoint = true;
            nf.hasDigits = inDigits = true;
        } else {
            literal(ch);
            inDigits = false;
        }
    }
    return nf;
}

QString group(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A comma goes where the digits left are a multiple of three: with 1234567, before index 1
        // (6 left) and index 4 (3 left).
        if (i > 0 && (n - i) % 3 == 0) out.append(QLatin1Char(','));
        out.append(digits[i]);
    }
    return out;
}

}  // namespace

QString formatValue(const db::Value& v, const QString& format) {
    if (v.isNull()) return {};
    if (format.isEmpty()) return v.toString();
    double x = 0;
    if (v.isNumber()) {
        x = v.toDouble();
    } else if (v.type() == db::Value::Type::Text) {
        bool ok = false;
        // Text that reads as a number is formatted like one; other text is returned untrimmed, as
        // it was.
        x = v.toString().trimmed().toDouble(&ok);
        if (!ok) return v.toString();
    } else {
        return v.toString();
    }
    const NumberFormat nf = parseFormat(format);
    // A format without digit places prints its literal text alone, whatever the number is.
    if (!nf.hasDigits) return nf.prefix + nf.suffix;
    const double scale = std::pow(10.0, nf.decimals);
    // Half away from zero, as amounts are rounded on the slips.
    const double rounded = std::round(std::fabs(x) * scale);
    // Decided after rounding, so that -0.004 through "0.00" prints "0.00" without a minus sign.
    const bool negative = x < 0 && rounded != 0;
    // The number is now a plain digit string with the decimals as its last digits; 'f' keeps large
    // values out of exponent notation, which would break the slicing below.
    QString digits = QString::number(rounded, 'f', 0);
    // Guarantees at least one digit before the decimals: 0.05 with two decimals is "5" here,
    // becomes "005" and splits into "0" and "05".
    if (digits.size() <= nf.decimals) digits = QString(nf.decimals - digits.size() + 1, QLatin1Char('0')) + digits;
    QString intPart = digits.left(digits.size() - nf.decimals);
    const QString frac = digits.right(nf.decimals);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0'))) intPart.remove(0, 1);
    // With only # before the point a zero whole part disappears: 0.5 through "#.00" prints ".50".
    if (intPart == QLatin1String("0") && nf.minInteger == 0) intPart.clear();
    // Padding comes before grouping so that the added zeros are counted for the commas.
    if (intPart.size() < nf.minInteger) intPart = QString(nf.minInteger - intPart.size(), QLatin1Char('0')) + intPart;
    if (nf.grouping) intPart = group(intPart);
    QString out = intPart;
    if (nf.decimals > 0) out += QLatin1Char('.') + frac;
    // The sign goes before the prefix: -1234 through kYenFormat prints "-¥1,234".
    return (negative ? QStringLiteral("-") : QString()) + nf.prefix + out + nf.suffix;
}

QString expandCaption(const QString& caption, const CaptionContext& ctx) {
    if (!caption.contains(QLatin1Char('%'))) return caption;
    QString out;
    out.reserve(caption.size() + 16);
    for (int i = 0; i < caption.size(); ++i) {
        const QChar ch = caption[i];
        // Each continue goes on with the outer loop past the code's letter, so inserted text is
        // not searched for codes again. An unknown code or a percent sign at the very end is
        // printed as it stands.
        if (ch == QLatin1Char('%') && i + 1 < caption.size()) {
            switch (caption[i + 1].unicode()) {
            case 'D': out += ctx.date; ++i; continue;
            case 'T': out += ctx.time; ++i; continue;
            case 'p': out += QString::number(ctx.page); ++i; continue;
            case 'P': out += QString::number(ctx.pages); ++i; continue;
            case 'i': out += ctx.title; ++i; continue;
            default: break;
            }
        }
        out += ch;
    }
    return out;
}

QString longDateText(const QDateTime& t) {
    const QDate d = t.date();
    // Month and day are printed without leading zeros.
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QString longTimeText(const QDateTime& t) { return t.time().toString(QStringLiteral("H:mm:ss")); }

}  // namespace report
