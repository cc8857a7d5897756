// The first pass: which rows print in which section, how tall each band is with its
// fields grown, and where each band falls on the pages.
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>

#include "platform/db/error.h"
#include "platform/db/fold.h"
#include "platform/report/document_p.h"
#include "platform/ui/fonts.h"

namespace report {

using detail::Placed;
using detail::Placement;
using detail::SectionPlan;

namespace {

db::Error layoutError(const QString& text) { return db::Error(db::ErrorKind::Other, text); }

bool isText(ControlKind k) { return k == ControlKind::Label || k == ControlKind::Field || k == ControlKind::Total; }

// A field or total that can be taller than its box: one that grows, and a code, which
// takes more lines than its box holds rather than be cut.
bool mayGrow(const Control& c) {
    return (c.grows || c.value == ValueKind::Code) && (c.kind == ControlKind::Field || c.kind == ControlKind::Total);
}

// The gap kept below a control (to what lies under it, or to its band's end) when it
// grows or moves: what the layout had, at most a small one.
double keptGap(double gap) { return std::clamp(gap, 0.0, double(detail::kKeptGap)); }

int chainIndex(const std::vector<const RowSet*>& chain, const RowSet* s) {
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (chain[i] == s) return static_cast<int>(i);
    return -1;
}

double numberOf(const db::Value& v, bool& ok) {
    ok = true;
    if (v.isNumber()) return v.toDouble();
    if (v.type() == db::Value::Type::Text) return v.toString().trimmed().toDouble(&ok);
    ok = false;
    return 0;
}

}  // namespace

// ---- plan --------------------------------------------------------------------------------

void Document::Impl::plan() {
    const RowSet* root = data.get();
    const auto& secs = layout.sections();
    const QString where = layout.name;

    auto levelOf = [&](const QString& name, const Section& s) -> const RowSet* {
        const RowSet* r = root->find(name);
        if (!r)
            throw layoutError(QStringLiteral("レポート %1 のセクション %2 のレベル '%3' がコマンドにありません。")
                                  .arg(where, s.name, name));
        return r;
    };

    // The chain of levels the layout prints: from the top down to the detail's level
    // (or the deepest group header's when there is no detail).
    const RowSet* deepest = root;
    const Section* detailSec = nullptr;
    for (const Section& s : secs) {
        if (s.kind == SectionKind::GroupHeader) {
            const RowSet* r = levelOf(s.level, s);
            if (r->depth() >= deepest->depth()) deepest = r;
        } else if (s.kind == SectionKind::Detail) {
            detailSec = &s;
        }
    }
    if (detailSec) {
        if (!detailSec->level.isEmpty()) {
            deepest = levelOf(detailSec->level, *detailSec);
        } else if (deepest != root || std::any_of(secs.begin(), secs.end(), [](const Section& s) {
                       return s.kind == SectionKind::GroupHeader;
                   })) {
            if (deepest->children().size() != 1)
                throw layoutError(QStringLiteral("レポート %1 の詳細セクションのレベルが決まりません。").arg(where));
            deepest = deepest->children().front().get();
        }
    }
    for (const RowSet* r = deepest; r; r = r->parent()) chain.insert(chain.begin(), r);
    groupHeader.assign(chain.size(), -1);
    groupFooter.assign(chain.size(), -1);

    plans.resize(secs.size());
    for (std::size_t si = 0; si < secs.size(); ++si) {
        const Section& s = secs[si];
        SectionPlan& sp = plans[si];
        sp.section = &s;
        const int idx = static_cast<int>(si);
        switch (s.kind) {
        case SectionKind::ReportHeader: reportHeader = idx; break;
        case SectionKind::PageHeader: pageHeader = idx; break;
        case SectionKind::PageFooter: pageFooter = idx; break;
        case SectionKind::ReportFooter: reportFooter = idx; break;
        case SectionKind::Detail:
            detailSection = idx;
            sp.depth = static_cast<int>(chain.size()) - 1;
            break;
        case SectionKind::GroupHeader:
        case SectionKind::GroupFooter: {
            const int d = chainIndex(chain, levelOf(s.level, s));
            if (d < 0)
                throw layoutError(QStringLiteral("レポート %1 のセクション %2 のレベル '%3' は印刷する階層にありません。")
                                      .arg(where, s.name, s.level));
            sp.depth = d;
            (s.kind == SectionKind::GroupHeader ? groupHeader : groupFooter)[static_cast<std::size_t>(d)] = idx;
            break;
        }
        }

        sp.bind.resize(s.controls.size());
        for (std::size_t ci = 0; ci < s.controls.size(); ++ci) {
            const Control& c = s.controls[ci];
            detail::Binding& b = sp.bind[ci];
            b.font = &fonts.get(c.font);
            if (c.kind == ControlKind::Field) {
                const RowSet* set = !c.level.isEmpty() ? levelOf(c.level, s)
                                    : sp.depth >= 0   ? chain[static_cast<std::size_t>(sp.depth)]
                                                      : chain.front();
                b.pathIndex = chainIndex(chain, set);
                if (b.pathIndex < 0)
                    throw layoutError(QStringLiteral("レポート %1 のフィールド '%2' のレベル '%3' は印刷する階層にありません。")
                                          .arg(where, c.column, set->name()));
                b.set = set;
            } else if (c.kind == ControlKind::Total) {
                if (c.level.isEmpty())
                    throw layoutError(QStringLiteral("レポート %1 の合計 '%2' に集計するレベルがありません。").arg(where, c.column));
                b.set = levelOf(c.level, s);
            }
            if (b.set) {
                b.column = b.set->columnIndex(c.column);
                if (b.column < 0)
                    throw layoutError(QStringLiteral("レポート %1 のセクション %2: フィールド '%3' が見つかりません。")
                                          .arg(where, s.name, c.column));
            }
            if (c.continues >= 0 || c.continuedIn >= 0) {
                const int other = c.continues >= 0 ? c.continues : c.continuedIn;
                if (c.kind != ControlKind::Field || other >= static_cast<int>(s.controls.size()) ||
                    s.controls[static_cast<std::size_t>(other)].kind != ControlKind::Field)
                    throw layoutError(QStringLiteral("レポート %1 のセクション %2: フィールド '%3' の続きの欄がありません。")
                                          .arg(where, s.name, c.column));
            }
            if (c.shownWith >= 0 && (c.kind != ControlKind::Label || c.shownWith >= static_cast<int>(s.controls.size()) ||
                                     s.controls[static_cast<std::size_t>(c.shownWith)].kind != ControlKind::Field))
                throw layoutError(QStringLiteral("レポート %1 のセクション %2: 見出し '%3' が付く欄がありません。")
                                      .arg(where, s.name, c.caption));
            if (c.visible) {
                sp.order.push_back(static_cast<int>(ci));
                if (mayGrow(c)) sp.hasGrow = true;
            }
        }
        std::stable_sort(sp.order.begin(), sp.order.end(), [&s](int a, int b) {
            const Control& x = s.controls[static_cast<std::size_t>(a)];
            const Control& y = s.controls[static_cast<std::size_t>(b)];
            return x.top != y.top ? x.top < y.top : x.height < y.height;
        });
        double height = s.height;
        for (int i : sp.order) {
            const Control& c = s.controls[static_cast<std::size_t>(i)];
            height = std::max(height, c.top + c.height + keptGap(s.height - (c.top + c.height)));
        }
        sp.restingHeight = static_cast<int>(std::ceil(height));
    }
}

// ---- values -----------------------------------------------------------------------------

double Document::Impl::sum(const SectionPlan& sp, const detail::Binding& b, const int* path) const {
    const RowSet* target = b.set;
    double total = 0;
    auto add = [&](int row) {
        bool ok = false;
        const double x = numberOf(target->value(row, b.column), ok);
        if (ok) total += x;
    };
    // Only the rows printed count: not those the pages leave out, nor the rows below them.
    const int onChain = chainIndex(chain, target);
    if (onChain >= 0 && (sp.depth < 0 || onChain <= sp.depth)) {
        // The level itself (or one above the section): its rows within the enclosing group.
        if (sp.depth < 0 && onChain > 0) {
            // Page and report sections: every row of that level.
            std::function<void(int, int)> all = [&](int d, int parentRow) {
                for (int r : chain[static_cast<std::size_t>(d)]->rowsUnder(parentRow)) {
                    if (!chain[static_cast<std::size_t>(d)]->exists(r, parentRow)) continue;
                    if (d == onChain) add(r);
                    else all(d + 1, r);
                }
            };
            all(0, -1);
            return total;
        }
        const int parentRow = onChain > 0 ? path[onChain - 1] : -1;
        if (onChain > 0 && parentRow < 0) return 0;
        for (int r : target->rowsUnder(parentRow))
            if (target->exists(r, parentRow)) add(r);
        return total;
    }
    // A level below the section's: its rows under the section's current row.
    const RowSet* scope = sp.depth >= 0 ? chain[static_cast<std::size_t>(sp.depth)] : nullptr;
    const int scopeRow = sp.depth >= 0 ? path[sp.depth] : -1;
    std::vector<const RowSet*> down;
    for (const RowSet* r = target; r && r != scope; r = r->parent()) down.insert(down.begin(), r);
    if (scope && (down.empty() || down.front()->parent() != scope)) return 0;
    if (scope && scopeRow < 0) return 0;
    std::function<void(std::size_t, int)> walk = [&](std::size_t k, int parentRow) {
        for (int r : down[k]->rowsUnder(parentRow)) {
            if (!down[k]->exists(r, parentRow)) continue;
            if (k + 1 == down.size()) add(r);
            else walk(k + 1, r);
        }
    };
    if (!down.empty()) walk(0, scopeRow);
    return total;
}

QString Document::Impl::text(const SectionPlan& sp, int control, const int* path, const CaptionContext* ctx) const {
    const Control& c = sp.section->controls[static_cast<std::size_t>(control)];
    const detail::Binding& b = sp.bind[static_cast<std::size_t>(control)];
    switch (c.kind) {
    case ControlKind::Label:
        return ctx ? expandCaption(c.caption, *ctx) : c.caption;
    case ControlKind::Field: {
        const int row = path[b.pathIndex];
        if (row < 0) return {};
        const QString value = formatValue(b.set->value(row, b.column), c.formatText);
        if (c.continues < 0 && c.continuedIn < 0) return value;
        // A text continued in another box: the first box shows its first line, the
        // other the rest.
        const int first = c.continues >= 0 ? c.continues : control;
        const Control& head = sp.section->controls[static_cast<std::size_t>(first)];
        const detail::ContinuedText split = detail::splitContinued(
            fonts, head.font, *sp.bind[static_cast<std::size_t>(first)].font, head.width - 2 * detail::kTextPad, value);
        return c.continues >= 0 ? split.rest : split.head;
    }
    case ControlKind::Total: {
        const double s = sum(sp, b, path);
        const db::Value v = std::floor(s) == s && std::fabs(s) < 9e15 ? db::Value(static_cast<long long>(s)) : db::Value(s);
        return formatValue(v, c.formatText);
    }
    default:
        return {};
    }
}

// ---- band heights -----------------------------------------------------------------------

// A field shown as stored (no format, not continued in another box) whose text surely
// fits its box on one line, told from the stored bytes without making a text of them.
// Most rows' values are such, and a long list lays out all its rows before its first
// page is shown.
bool Document::Impl::surelyOneLine(const SectionPlan& sp, int control, const int* path, double width) const {
    const Control& c = sp.section->controls[static_cast<std::size_t>(control)];
    if (c.kind != ControlKind::Field || !c.formatText.isEmpty() || c.continues >= 0 || c.continuedIn >= 0)
        return false;
    const detail::Binding& b = sp.bind[static_cast<std::size_t>(control)];
    const int row = path[b.pathIndex];
    if (row < 0) return false;
    const auto bytes = b.set->textBytes(row, b.column);
    // As grownLines and fitText measure it.
    return bytes && b.font->surelyFitsUtf8(*bytes, c.grows ? width : std::max(1.0, width));
}

int Document::Impl::bandHeight(int section, const int* path, std::vector<Placed>* placed) const {
    const SectionPlan& sp = plans[static_cast<std::size_t>(section)];
    const Section& s = *sp.section;
    const std::size_t n = s.controls.size();
    if (placed) {
        placed->assign(n, Placed{});
        for (std::size_t i = 0; i < n; ++i) (*placed)[i] = {double(s.controls[i].top), double(s.controls[i].height)};
    }
    if (!sp.hasGrow) return s.height;

    thread_local std::vector<double> grown, newBottom;
    thread_local std::vector<double> shift;
    grown.assign(n, 0);
    newBottom.assign(n, 0);
    shift.assign(n, 0);
    bool grew = false;
    for (int i : sp.order) {
        const Control& c = s.controls[static_cast<std::size_t>(i)];
        double g = c.height;
        const double width = c.width - 2 * detail::kTextPad;
        if (mayGrow(c) && !surelyOneLine(sp, i, path, width)) {
            const detail::FontEntry& f = *sp.bind[static_cast<std::size_t>(i)].font;
            const QString t = text(sp, i, path, nullptr);
            if (c.grows) {
                // A text a little too wide stays on one line in a slightly smaller font.
                const int lines = detail::grownLines(fonts, c.font, f, width, t);
                if (lines > 1) g = std::max(g, lines * f.lineHeight);
            } else {
                // A code takes the lines it needs at the least size.
                g = detail::fitText(fonts, c.font, f, QRectF(0, 0, width, c.height), t, ValueKind::Code).height;
            }
        }
        grown[static_cast<std::size_t>(i)] = g;
        grew = grew || g > c.height;
    }
    // Most rows' texts fit their boxes: nothing moves, and every such row of the section
    // is as high as the first was (the controls placed where the layout has them).
    if (!grew) return sp.restingHeight;
    // A grown text takes the free room below it first and then pushes down what lies
    // below it within its own horizontal span (and that in turn what lies below it),
    // keeping a small gap; what stands in other columns stays on its line, unless a rule
    // across both columns lies between. Controls that start on one line and touch side
    // by side (a caption and its field, the pairs of a row) move together.
    const std::size_t count = sp.order.size();
    for (std::size_t k = 0; k < count;) {
        const int rowTop = s.controls[static_cast<std::size_t>(sp.order[k])].top;
        std::size_t end = k;
        while (end < count && s.controls[static_cast<std::size_t>(sp.order[end])].top == rowTop) ++end;
        for (std::size_t a = k; a < end; ++a) {
            const auto i = static_cast<std::size_t>(sp.order[a]);
            const Control& c = s.controls[i];
            double down = 0;
            for (std::size_t m = 0; m < k; ++m) {
                const auto j = static_cast<std::size_t>(sp.order[m]);
                const Control& o = s.controls[j];
                if (o.left >= c.left + std::max(c.width, 1) || c.left >= o.left + std::max(o.width, 1)) continue;
                const double bottom = o.top + o.height;
                if (bottom > c.top) continue;  // beside it, not above it
                down = std::max(down, newBottom[j] + keptGap(c.top - bottom) - c.top);
            }
            shift[i] = down;
        }
        // Touching neighbours on this line take the largest shift among them.
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t a = k; a < end; ++a)
                for (std::size_t b = a + 1; b < end; ++b) {
                    const auto i = static_cast<std::size_t>(sp.order[a]);
                    const auto j = static_cast<std::size_t>(sp.order[b]);
                    const Control& x = s.controls[i];
                    const Control& y = s.controls[j];
                    if (!isText(x.kind) || !isText(y.kind) || shift[i] == shift[j]) continue;
                    const int gap = std::max(x.left, y.left) - std::min(x.left + x.width, y.left + y.width);
                    if (gap > detail::kTouching) continue;
                    shift[i] = shift[j] = std::max(shift[i], shift[j]);
                    changed = true;
                }
        }
        for (std::size_t a = k; a < end; ++a) {
            const auto i = static_cast<std::size_t>(sp.order[a]);
            newBottom[i] = s.controls[i].top + shift[i] + grown[i];
        }
        k = end;
    }
    // The band grows to its tallest column.
    double height = s.height;
    for (int idx : sp.order) {
        const auto i = static_cast<std::size_t>(idx);
        const Control& c = s.controls[i];
        height = std::max(height, newBottom[i] + keptGap(s.height - (c.top + c.height)));
        if (placed) (*placed)[i] = {c.top + shift[i], grown[i]};
    }
    return static_cast<int>(std::ceil(height));
}

int Document::Impl::splitPoint(int section, const detail::BandInk& drawn, int from, int limit) const {
    const SectionPlan& sp = plans[static_cast<std::size_t>(section)];
    const std::vector<Placed>& placed = drawn.placed;
    double y = limit;
    for (bool moved = true; moved;) {
        moved = false;
        for (int i : sp.order) {
            const Control& c = sp.section->controls[static_cast<std::size_t>(i)];
            if (!isText(c.kind)) continue;
            const Placed& p = placed[static_cast<std::size_t>(i)];
            if (y <= p.top || y >= p.top + p.height) continue;
            const double lh = sp.bind[static_cast<std::size_t>(i)].font->lineHeight;
            const double lineTop = p.top + std::floor((y - p.top) / lh) * lh;
            if (lineTop < y) {
                y = std::floor(lineTop);
                moved = true;
            }
        }
    }
    return std::max(from, static_cast<int>(y));
}

detail::BandInk Document::Impl::ink(int section, const int* path) const {
    const SectionPlan& sp = plans[static_cast<std::size_t>(section)];
    detail::BandInk out;
    bandHeight(section, path, &out.placed);
    const std::vector<Placed>& placed = out.placed;
    // The rules and fills (a text's background too), each from its top to its foot.
    std::vector<std::pair<double, double>> marks;
    for (int i : sp.order) {
        const auto ci = static_cast<std::size_t>(i);
        const Control& c = sp.section->controls[ci];
        const Placed& p = placed[ci];
        if (c.kind == ControlKind::Rule) {
            out.end = std::max(out.end, p.top + detail::kRuleThickness);
            marks.emplace_back(p.top, p.top + detail::kRuleThickness);
            continue;
        }
        if (c.kind == ControlKind::Band || c.backColor) {
            marks.emplace_back(p.top, p.top + p.height + (c.border ? detail::kRuleThickness / 2 : 0));
            out.end = std::max(out.end, marks.back().second);
        }
        if (!isText(c.kind) || (c.kind == ControlKind::Label && c.caption.isEmpty())) continue;
        // Laying the pages out reads only the values of the fields that can grow: the
        // others count as printing their first line.
        const auto empty = [&](int control) {
            return mayGrow(sp.section->controls[static_cast<std::size_t>(control)]) &&
                   text(sp, control, path, nullptr).isEmpty();
        };
        if ((c.shownWith >= 0 && empty(c.shownWith)) || empty(i)) continue;
        out.end = std::max(out.end, p.top + p.height);
        out.body = std::max(out.body, p.top + p.height);
        // A text that grew prints each of the lines it grew to; any other counts by its
        // first line (the one it surely prints).
        const double lh = sp.bind[ci].font->lineHeight;
        const int lines = c.grows && p.height > c.height + 0.5 ? std::max(1, static_cast<int>(std::lround(p.height / lh))) : 1;
        out.lines.emplace_back(p.top, p.top + std::min(p.height, lh));
        for (int k = 1; k < lines; ++k) out.lines.emplace_back(p.top + k * lh, p.top + (k + 1) * lh);
    }
    // The rules and fills that begin above the texts' foot belong to the body (and carry
    // it down as far as they reach: a text's background, a frame round the texts); the
    // others close the band.
    std::sort(marks.begin(), marks.end());
    for (const auto& m : marks) {
        if (m.first < out.body) out.body = std::max(out.body, m.second);
        else out.closing.push_back(m);
    }
    return out;
}

int detail::BandInk::closingCut(int limit) const {
    double cut = limit;
    for (auto m = closing.rbegin(); m != closing.rend(); ++m)
        if (m->first < cut && m->second > cut) cut = m->first;
    return static_cast<int>(std::floor(cut));
}

int Document::Impl::cutPoint(int section, const detail::BandInk& drawn, int from, int limit) const {
    double lastTop = -1, firstBottom = std::numeric_limits<double>::max();
    for (const auto& [top, bottom] : drawn.lines) {
        lastTop = std::max(lastTop, top);
        if (top + 0.5 >= from) firstBottom = std::min(firstBottom, bottom);
    }
    if (lastTop < from) return -1;
    const int cut = splitPoint(section, drawn, from, std::min(limit, static_cast<int>(std::floor(lastTop))));
    return cut > from && firstBottom <= cut + 0.5 ? cut : -1;
}

// ---- pages --------------------------------------------------------------------------------

void Document::Impl::paginate() {
    const Margins& m = layout.margins;
    if (m.top < 0 || m.left < 0 || m.right < 0 || m.bottom < 0)
        throw layoutError(QStringLiteral("印刷の余白に負の値は指定できません。設定画面で余白を直してください。"));
    auto shown = [&](int si) {
        return si >= 0 && plans[static_cast<std::size_t>(si)].section->visible &&
               plans[static_cast<std::size_t>(si)].section->height > 0;
    };
    const int headerH = shown(pageHeader) ? plans[static_cast<std::size_t>(pageHeader)].section->height : 0;
    const int footerH = shown(pageFooter) ? plans[static_cast<std::size_t>(pageFooter)].section->height : 0;
    const int bodyBottom = kPageHeight - m.bottom - footerH;
    const int freshRoom = bodyBottom - (m.top + headerH);
    if (freshRoom < kMinBodyHeight)
        throw layoutError(QStringLiteral("印刷の余白が大きすぎて、用紙にレポートを印刷する場所がありません。"
                                         "設定画面で余白を小さくしてください。"));
    // The band fits between the left and right margins: narrowed when they leave less
    // than its width, refused when it would have to be narrowed past reading.
    const int printable = kPageWidth - m.left - m.right;
    const int wanted = std::max(1, layout.width);
    if (printable < wanted * kLeastWidthScale)
        throw layoutError(QStringLiteral("左右の余白（左 %1、右 %2 twip）が大きすぎて、レポートが用紙の幅に入りません。"
                                         "設定画面で左右の余白を合わせて %3 twip 以下にしてください。")
                              .arg(m.left)
                              .arg(m.right)
                              .arg(static_cast<int>(kPageWidth - std::ceil(wanted * kLeastWidthScale))));
    xScale = printable < wanted ? double(printable) / wanted : 1.0;

    const std::size_t depthCount = chain.size();
    std::vector<int> path(depthCount, -1);
    const auto top = chain.front()->rowsUnder(-1);
    if (!top.empty()) path[0] = top.front();
    bool pathDirty = true;
    int pathOffset = 0;
    auto currentPath = [&]() {
        if (pathDirty) {
            pathOffset = static_cast<int>(pathPool.size());
            pathPool.insert(pathPool.end(), path.begin(), path.end());
            pathDirty = false;
        }
        return pathOffset;
    };

    int y = m.top, pageStart = m.top;
    // The first page's body begins under the report's header: a band that has no room
    // there may go on to the next page, as from under rows.
    bool underReportHeader = false;
    auto add = [&](int si, int at, int offset, int height, int pathAt) {
        placements.push_back(Placement{si, pathAt, at, offset, height});
    };
    auto placePageHeader = [&]() {
        if (headerH > 0) {
            add(pageHeader, y, 0, headerH, currentPath());
            y += headerH;
        }
        pageStart = y;
    };
    auto closePage = [&]() {
        if (footerH > 0) add(pageFooter, kPageHeight - m.bottom - footerH, 0, footerH, currentPath());
        pages.back().count = static_cast<int>(placements.size()) - pages.back().first;
    };
    auto newPage = [&]() {
        closePage();
        pages.push_back({static_cast<int>(placements.size()), 0});
        underReportHeader = false;
        y = m.top;
        placePageHeader();
    };
    // Places a band of height h printed for the path at pathAt in the pool. A band that
    // does not fit in the rest of the page goes on over the next pages, cut between two
    // of its lines so that each part prints some of its text; where no such cut fits here
    // (a band of one line with a rule above it), it goes whole to the next page. What the
    // band's texts need counts, not its blank foot nor the rules and bars under its last
    // text: a band whose body fits ends with the page, each rule or bar under it that
    // does not fit whole left out (a row of totals stays under the rows it sums rather
    // than go alone to a page of its own for the bar under it). Rules and fills without
    // text close the band above them: they end with its page too, what does not fit left
    // out, rather than stand alone on a page of their own.
    auto place = [&](int si, int h, int pathAt) {
        const Section& sec = *plans[static_cast<std::size_t>(si)].section;
        const bool keep = sec.keepTogether || sec.heading;
        std::optional<detail::BandInk> drawn;
        int done = 0;
        for (;;) {
            const int avail = bodyBottom - y;
            const int rest = h - done;
            if (rest <= avail) {
                add(si, y, done, rest, pathAt);
                y += rest;
                return;
            }
            if (!drawn) drawn = ink(si, pathPool.data() + pathAt);
            const bool pageEmpty = y <= pageStart && !underReportHeader;
            const bool blankBelow = drawn->end <= done + avail;
            if (blankBelow || (drawn->body <= done + avail && (!drawn->lines.empty() || !pageEmpty))) {
                const int cut = drawn->closingCut(done + avail);
                if (cut > done) add(si, y, done, cut - done, pathAt);
                y = bodyBottom;
                return;
            }
            if (done == 0 && !pageEmpty && keep && rest <= freshRoom) {
                newPage();
                continue;
            }
            int cut = avail > 0 ? cutPoint(si, *drawn, done, done + avail) : -1;
            if (cut < 0) {
                if (!pageEmpty) {
                    newPage();
                    continue;
                }
                // From a page's top no cut between lines leaves text on both sides: cut
                // where no line is split, or at the page's end.
                cut = avail > 0 ? splitPoint(si, *drawn, done, done + avail) : done;
                if (cut <= done) cut = done + std::max(avail, 1);
            }
            add(si, y, done, cut - done, pathAt);
            done = cut;
            newPage();
        }
    };
    // Headings laid out but not yet placed: each goes on a page only together with the
    // band after it (its group's first row, a group footer, or the next heading and, in
    // turn, its first row), so that none stands alone at a page's foot.
    struct Waiting {
        int section, height, pathAt, depth;
    };
    std::vector<Waiting> waiting;
    // Places the waiting headings and the band si (none when si < 0) after them. Where
    // the page cannot hold them and the band whole, they go to a new page, unless the band
    // is too tall for any page (or this is the first page, under the report's header) and
    // the headings and the band's first line fit here: the band then goes on over the
    // next pages from under them. Placed from a page's top, they keep the band after them
    // on that page.
    auto placeAfterHeadings = [&](int si, int h, int pathAt) {
        int lead = 0;
        for (const Waiting& w : waiting) lead += w.height;
        const int room = bodyBottom - y;
        std::optional<detail::BandInk> drawn;
        const auto drawing = [&]() -> const detail::BandInk& {
            if (!drawn) drawn = ink(si, pathPool.data() + pathAt);
            return *drawn;
        };
        if (lead + (si >= 0 ? h : 0) > room && !(si >= 0 && lead + drawing().body <= room)) {
            const auto begins = [&] { return si >= 0 && room > lead && cutPoint(si, drawing(), 0, room - lead) > 0; };
            const bool rowsAbove = y > pageStart, atTop = y <= m.top + headerH;
            if (rowsAbove ? lead + h <= freshRoom || !begins() : !atTop && !begins()) newPage();
        }
        const bool fromTop = y <= pageStart;
        for (const Waiting& w : waiting) place(w.section, w.height, w.pathAt);
        waiting.clear();
        if (si < 0) return;
        if (fromTop) pageStart = y, underReportHeader = false;
        place(si, h, pathAt);
    };
    auto emit = [&](int si) {
        if (!shown(si) && !(si >= 0 && plans[static_cast<std::size_t>(si)].section->visible &&
                            plans[static_cast<std::size_t>(si)].hasGrow))
            return;
        const int h = bandHeight(si, path.data(), nullptr);
        if (h <= 0) return;
        const SectionPlan& sp = plans[static_cast<std::size_t>(si)];
        if (sp.section->heading && sp.depth >= 0) waiting.push_back({si, h, currentPath(), sp.depth});
        else if (!waiting.empty()) placeAfterHeadings(si, h, currentPath());
        else place(si, h, currentPath());
    };

    pages.push_back({0, 0});
    if (shown(reportHeader)) emit(reportHeader);
    if (pages.size() == 1) placePageHeader();
    underReportHeader = pages.size() == 1 && y > m.top + headerH;

    const int last = static_cast<int>(depthCount) - 1;
    std::function<void(int, int)> walk = [&](int d, int parentRow) {
        for (int row : chain[static_cast<std::size_t>(d)]->rowsUnder(parentRow)) {
            // A row another user deleted since the keys were read, or changed so that it
            // no longer meets its level's condition or relation, is left out, and the rows
            // below it with it.
            if (!chain[static_cast<std::size_t>(d)]->exists(row, parentRow)) continue;
            path[static_cast<std::size_t>(d)] = row;
            for (std::size_t k = static_cast<std::size_t>(d) + 1; k < depthCount; ++k) path[k] = -1;
            pathDirty = true;
            if (d < last || detailSection < 0) emit(groupHeader[static_cast<std::size_t>(d)]);
            if (d < last) walk(d + 1, row);
            else if (detailSection >= 0) emit(detailSection);
            if (d < last || detailSection < 0) emit(groupFooter[static_cast<std::size_t>(d)]);
            // The group printed nothing after its heading: the heading (with those above
            // it still waiting) is placed as it is.
            if (!waiting.empty() && waiting.back().depth >= d) placeAfterHeadings(-1, 0, 0);
        }
    };
    walk(0, -1);
    emit(reportFooter);
    closePage();
}

// ---- the document ------------------------------------------------------------------------

Document::Document(const Layout& layout, std::unique_ptr<RowSet> rows, const QDateTime& printedAt)
    : d_(std::make_unique<Impl>(layout)) {
    static const bool fontsReady = (ui::installFontSubstitutions(), true);
    (void)fontsReady;
    d_->data = std::move(rows);
    d_->printedAt = printedAt;
    if (!d_->data) throw layoutError(QStringLiteral("レポートのデータがありません。"));
    d_->plan();
    // Laying the pages out needs only the values of the fields that grow (and the
    // relations' keys): of many rows, only those columns are read.
    std::unordered_map<const RowSet*, std::vector<int>> growing;
    for (const detail::SectionPlan& sp : d_->plans) {
        if (!sp.hasGrow) continue;
        for (int i : sp.order) {
            const Control& c = sp.section->controls[static_cast<std::size_t>(i)];
            const detail::Binding& b = sp.bind[static_cast<std::size_t>(i)];
            if (mayGrow(c) && b.set && b.column >= 0) growing[b.set].push_back(b.column);
        }
    }
    std::function<void(const RowSet&, bool)> readOnly = [&](const RowSet& set, bool some) {
        if (some) {
            std::vector<int> columns = growing[&set];
            // A level none of whose values are needed still reads its relations' keys.
            if (columns.empty()) columns.push_back(0);
            set.readOnly(columns);
        } else {
            set.readOnly({});
        }
        for (const auto& child : set.children()) readOnly(*child, some);
    };
    readOnly(*d_->data, true);
    auto everyColumn = qScopeGuard([&] { readOnly(*d_->data, false); });
    d_->paginate();
}

Document::~Document() = default;

const Layout& Document::layout() const { return d_->layout; }
const RowSet& Document::rows() const { return *d_->data; }
int Document::pageCount() const { return static_cast<int>(d_->pages.size()); }

std::vector<int> Document::sectionsOnPage(int page) const {
    std::vector<int> out;
    for (const PlacedBand& b : bandsOnPage(page)) out.push_back(b.section);
    return out;
}

std::vector<Document::PlacedBand> Document::bandsOnPage(int page) const {
    std::vector<PlacedBand> out;
    if (page < 0 || page >= pageCount()) return out;
    const auto& r = d_->pages[static_cast<std::size_t>(page)];
    for (int i = r.first; i < r.first + r.count; ++i) {
        const Placement& pl = d_->placements[static_cast<std::size_t>(i)];
        out.push_back({pl.section + 1, pl.y, pl.height});
    }
    return out;
}

void Document::paintPage(QPainter& painter, int page) const {
    recordPage(page).paint(painter, d_->fonts);
}

PageDrawing Document::recordPage(int page) const {
    PageDrawing drawing;
    if (page < 0 || page >= pageCount()) return drawing;
    CaptionContext ctx;
    ctx.date = longDateText(d_->printedAt);
    ctx.time = longTimeText(d_->printedAt);
    ctx.title = d_->layout.title;
    ctx.page = page + 1;
    ctx.pages = pageCount();
    const auto& r = d_->pages[static_cast<std::size_t>(page)];
    // A level below another has the page's rows anywhere in its order: they are read
    // together, not each with the rows after it.
    std::vector<int> rows;
    for (std::size_t depth = 1; depth < d_->chain.size(); ++depth) {
        rows.clear();
        for (int i = r.first; i < r.first + r.count; ++i) {
            const int row = d_->pathPool[static_cast<std::size_t>(d_->placements[static_cast<std::size_t>(i)].path) + depth];
            if (row >= 0 && (rows.empty() || rows.back() != row)) rows.push_back(row);
        }
        d_->chain[depth]->willVisit(rows);
    }
    // A row deleted (or changed out of its condition) by another user after the pages
    // were laid out is left out as well, with the rows below it, and the bands after it on
    // the page move up into its room: the pages stay as many as the report says it has.
    std::vector<std::unordered_map<int, bool>> present(d_->chain.size());
    auto gone = [&](const detail::Placement& pl) {
        const int depth = d_->plans[static_cast<std::size_t>(pl.section)].depth;
        int parentRow = -1;
        for (int k = 0; k <= depth; ++k) {
            const int row = d_->pathPool[static_cast<std::size_t>(pl.path + k)];
            if (row < 0) continue;
            const auto [it, added] = present[static_cast<std::size_t>(k)].try_emplace(row, true);
            if (added) it->second = d_->chain[static_cast<std::size_t>(k)]->exists(row, parentRow);
            if (!it->second) return true;
            parentRow = row;
        }
        return false;
    };
    int lift = 0;
    for (int i = r.first; i < r.first + r.count; ++i) {
        detail::Placement pl = d_->placements[static_cast<std::size_t>(i)];
        const bool pageBand = pl.section == d_->pageHeader || pl.section == d_->pageFooter;
        if (!pageBand && gone(pl)) {
            lift += pl.height;
            continue;
        }
        if (!pageBand) pl.y -= lift;
        d_->paintBand(drawing, pl, ctx);
    }
    return drawing;
}

}  // namespace report
