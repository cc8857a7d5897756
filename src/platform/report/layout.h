#pragma once
// Banded report layouts: what a report prints, section by section.
//
// A layout is a list of sections in printing order (report header, page header, one
// group header per command level, the detail of the innermost level, the group footers
// in reverse order, page footer, report footer); the print forms address a section by
// its 1-based index. Every position and size is in twips, relative to the section;
// font sizes are in points.
//
//   report::Layout r(QStringLiteral("DataReport9"), QStringLiteral("今月終了リース"),
//                    QStringLiteral("終了リース"));
//   auto& head = r.add(report::SectionKind::PageHeader, QStringLiteral("Section2"), 600);
//   head.label(0, 0, 3000, 240, QStringLiteral("%D / %T"));
//   head.label(3500, 0, 3600, 330, QStringLiteral("%i")).styled(report::Style::TitleBand).size(14.25);
//   head.label(7600, 0, 3000, 240, QStringLiteral("%p / %P")).rightAligned();
//   head.bar(0, 400, r.width);
//   auto& name = r.add(report::SectionKind::GroupHeader, QStringLiteral("Section6"), 660, QStringLiteral("終了リース"));
//   name.heading = true;
//   name.field(0, 0, r.width, 390, QStringLiteral("表示名")).size(14.25).bold();
//   auto& item = r.add(report::SectionKind::Detail, QStringLiteral("Section1"), 1500, QStringLiteral("終了品"));
//   item.keepTogether = true;
//   item.field(6000, 300, 1200, 240, QStringLiteral("定価")).format(report::kYenFormat).rightAligned();
#include <QColor>
#include <QString>
#include <deque>
#include <optional>

#include "platform/db/value.h"

namespace report {

// The program's default report font: a proportional Japanese Gothic font, 9 pt.
struct FontSpec {
    QString family = QStringLiteral("ＭＳ Ｐゴシック");
    double size = 9;  // points
    bool bold = false;
};

enum class Align { Left, Center, Right };

// The looks the layouts repeat.
enum class Style {
    Plain,        // black text, no background
    TitleBand,    // bold white text centred on black
    HeadingBand,  // bold white text centred on dark grey
    FieldLabel,   // black text on light grey, left-aligned
};

inline const QColor kDarkGrey{128, 128, 128};
inline const QColor kSilver{192, 192, 192};
inline const QColor kLightGrey{224, 224, 224};
// The yen amount format of the layouts: a quoted backslash (drawn as the yen sign), then
// the whole number with thousands separators: 1234567 prints "¥1,234,567".
inline const QString kYenFormat = QStringLiteral("\"\\\"#,##0");
// A bar: a black band this many twips high.
inline constexpr int kBarHeight = 15;

enum class ControlKind {
    Label,  // a fixed caption; may hold %D %T %p %P %i
    Field,  // one column of the current row of a command level
    Rule,   // a thin horizontal line
    Band,   // a filled rectangle
    Total,  // the sum of one column over the rows of a level within the current group row
};

// What a field prints, for fitting it into a box that cannot grow when it is too wide:
enum class ValueKind {
    // Printed whole at the largest smaller size down to the least that reads well, on one
    // line or wrapped over the lines the box holds; cut there, on every line the box holds,
    // only when even that is too little.
    Text,
    // A model, a serial, a number with letters: as a text, broken between any two
    // characters, and never cut: where its box is too small even at the least size, it
    // continues on more lines and its band grows with it.
    Code,
    // A price or a count: on one line, right-aligned, as small as it needs. A field with
    // a number format and a total are amounts whatever this says.
    Amount,
};

struct Control {
    ControlKind kind = ControlKind::Label;
    int left = 0, top = 0, width = 0, height = 0;
    QString caption;             // label
    QString level;               // field, total: command level; empty = the section's level
    QString column;              // field, total (found by folded name)
    QString formatText;          // field, total: number format; empty prints the value as text
    FontSpec font;               // the layout's default font unless changed
    Align alignment = Align::Left;
    QColor foreColor = Qt::black;
    std::optional<QColor> backColor;  // painted background (band: the fill)
    bool border = false;         // band: a thin border around it
    bool grows = false;          // field, total: can grow downwards
    ValueKind value = ValueKind::Text;  // field: how it is fitted into a box that cannot grow
    bool visible = true;
    // Field: the section's control (by index) whose text this one continues: that one
    // prints the first line of a text too long for it, this one the rest, growing as far
    // as it needs (Section::continuation). -1: none.
    int continues = -1;
    // Field: the control (by index) the rest of its text continues in; -1: none.
    int continuedIn = -1;
    // Label: printed only where the field of its section at this index prints some text
    // (the caption of a box that only some values need, such as a continuation); -1:
    // always.
    int shownWith = -1;

    // Builder calls; each returns the control.
    Control& size(double points);
    Control& bold(bool on = true);
    Control& family(const QString& fontFamily);
    Control& leftAligned() { alignment = Align::Left; return *this; }
    Control& centred() { alignment = Align::Center; return *this; }
    Control& rightAligned() { alignment = Align::Right; return *this; }
    Control& colour(const QColor& c) { foreColor = c; return *this; }
    Control& fill(const QColor& c) { backColor = c; return *this; }
    Control& withBorder(bool on = true) { border = on; return *this; }
    Control& canGrow(bool on = true) { grows = on; return *this; }
    Control& asCode() { value = ValueKind::Code; return *this; }
    Control& asAmount() { value = ValueKind::Amount; return *this; }
    Control& hidden() { visible = false; return *this; }
    Control& format(const QString& f) { formatText = f; return *this; }
    Control& from(const QString& levelName) { level = levelName; return *this; }
    Control& onlyWith(int field) { shownWith = field; return *this; }
    Control& styled(Style s);
};

enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };

class Section {
public:
    QString name;
    SectionKind kind = SectionKind::Detail;
    QString level;  // group header/footer, detail: the command level it prints once per row of
    int height = 0;
    bool keepTogether = false;
    // A group's heading: printed whole on one page (as keepTogether) and on the same page
    // as the band that follows it, its group's first row, so that it never stands alone at
    // a page's foot. Headings one under another go with the first row of the innermost.
    bool heading = false;
    bool visible = true;
    std::deque<Control> controls;  // references stay valid as controls are added

    Control& label(int left, int top, int width, int height, const QString& caption);
    Control& field(int left, int top, int width, int height, const QString& column);
    Control& total(int left, int top, int width, int height, const QString& level, const QString& column);
    Control& rule(int left, int top, int width);
    Control& band(int left, int top, int width, int height, const QColor& fill, bool border = false);
    Control& bar(int left, int top, int width);  // black band kBarHeight high
    // A box in which the text of the field `of` continues when it does not fit on the
    // field's own line: the field then prints its first line, and this box the rest at
    // the same size, growing downwards as far as it needs. It takes the field's column,
    // font, colours and alignment as they are when it is added.
    Control& continuation(int left, int top, int width, int height, Control& of);
    // The index of one of the section's controls (Control::shownWith names a control so).
    int indexOf(const Control& c) const;

private:
    friend class Layout;
    Control& add(Control c);
    FontSpec defaultFont_;
};

struct Margins {
    int top = 0, left = 0, right = 0, bottom = 0;  // twips
};

class Layout {
public:
    Layout(QString name, QString caption, QString command);

    QString name;     // DataReport1 ...
    QString caption;  // the preview window's title bar
    QString command;  // the data environment's command it prints (its data member)
    int width = 10605;  // twips
    FontSpec defaultFont;
    QString title;    // printed by "%i"
    Margins margins;

    // Adds a section at the end. Controls start with defaultFont: set it before adding sections.
    Section& add(SectionKind kind, const QString& name, int height, const QString& level = {});
    int sectionCount() const { return static_cast<int>(sections_.size()); }
    // 1-based, as the print forms address sections. Throws std::out_of_range.
    Section& section(int index);
    const Section& section(int index) const;
    void setSectionVisible(int index, bool visible) { section(index).visible = visible; }
    const std::deque<Section>& sections() const { return sections_; }

private:
    std::deque<Section> sections_;
};

// A value as a field prints it through a format: numbers through a number format
// ("#,##0", "0.00", kYenFormat: quoted texts and \-escaped characters are literal, a
// backslash prints as the yen sign); a value that is not a number prints as its text;
// Null prints nothing.
QString formatValue(const db::Value& v, const QString& format);

// A caption with its codes replaced: %D date, %T time, %p page, %P pages, %i title.
struct CaptionContext {
    QString date, time, title;
    int page = 0, pages = 0;
};
QString expandCaption(const QString& caption, const CaptionContext& ctx);
// The date and time of printing as %D and %T show them ("2026年12月14日", "9:05:07").
QString longDateText(const QDateTime& t);
QString longTimeText(const QDateTime& t);

}  // namespace report
