// The Jet SQL dialect this program speaks, translated to SQLite.
//
// Statements
//   SELECT [DISTINCT] items [INTO newtable] FROM sources [WHERE cond]
//       [UNION [ALL] SELECT ...]... [ORDER BY col [ASC|DESC], ...]
//   INSERT INTO t [(cols)] VALUES (exprs)
//   INSERT INTO t [(cols)] SELECT ...      (without a column list: matched by NAME)
//   UPDATE t SET col = expr, ... [WHERE cond]
//   DELETE [*] FROM t [WHERE cond]
//   DROP TABLE t
//   ALTER TABLE t ADD [COLUMN] col JetType[(n)] [NOT NULL] [DEFAULT literal]
//   CREATE TABLE t (col JetType[(n)] [NOT NULL] [DEFAULT literal] [PRIMARY KEY|UNIQUE], ...,
//                   [CONSTRAINT name] PRIMARY KEY|UNIQUE (cols))
//   CREATE [UNIQUE] INDEX name ON t (col [ASC|DESC], ...)
// Select items: *, t.*, expr [[AS] alias]. Sources: t [[AS] alias], comma lists,
//   INNER / LEFT [OUTER] / RIGHT [OUTER] JOIN ... ON cond, parenthesised joins.
// Expressions: names (bare, [bracketed], `quoted`, qualified t.col), numbers,
//   'text' (quotes doubled), #yyyy/mm/dd[ hh:nn[:ss]]#, ?, Null, True (-1), False (0),
//   + -, unary -, &, = <> < > <= >=, [Not] Like, [Not] Between, Is [Not] Null,
//   Not, And, Or, parentheses; Max, Min, Sum, Count(*), Count(col).
// ORDER BY terms are columns or select aliases.
//
// How it maps
//   names       folded (width, case) and resolved against the schema, written as
//               the schema's own spelling in double quotes; unqualified columns get
//               their table, an ambiguous or unknown name is an error.
//   &           jet_concat(a, b, ...), chains flattened.
//   Like        jet_like(value, pattern) (1, 0 or Null). A search that sorts itself
//               (Translation::scanSql) filtered by Likes on exactly the columns of a
//               table's search text joined with & (And, Or, Not of them) reads the
//               text's blocks with jet_block_like instead, and the stale blocks' rows
//               as jet_like (Translation::blockSql).
//   #date#      'yyyy-mm-dd hh:nn:ss', the form date/time columns store.
//   Between     bounds in either order: ((x BETWEEN a AND b) OR (x BETWEEN b AND a));
//               two constant bounds are put in order instead.
//   ?           ?1..?n in order of appearance (a repeated operand keeps its number).
//   RIGHT JOIN  LEFT JOIN with the sides swapped (a bare * keeps the written order).
//   ORDER BY    text terms compare folded: texts equal after the fold are equal
//               for their term, so the next term decides; only after the last term
//               do the text terms come again as "term COLLATE BINARY" (a stable
//               order for rows equal in every term), unless the last term is no
//               text (an ID). After UNION the terms become result-column positions.
//   writes      INSERT ... VALUES and UPDATE ... SET wrap what goes into a
//               date/time column in jet_datetime(...).
//   one-table SELECT (no join, DISTINCT, UNION or aggregate) also returns the
//               table's rowid as "__rowid__" so that its rows can be updated.
// Anything else is refused with a syntax error: nothing passes through untranslated.
#include "platform/db/jetsql.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/characters.h"
#include "platform/db/coltypes.h"
#include "platform/db/error.h"
#include "platform/db/fold.h"
#include "platform/db/internal.h"
#include "platform/db/searchblocks.h"

namespace db::jet {
namespace {

// ---------------------------------------------------------------- errors

[[noreturn]] void fail(ErrorKind kind, const QString& message) { throw Error(kind, message); }

[[noreturn]] void unsupported(const QString& what) {
    fail(ErrorKind::Syntax, QStringLiteral("この SQL 文では使えない構文です（「%1」）。").arg(what));
}

[[noreturn]] void noSuchTable(const QString& name) {
    fail(ErrorKind::NoSuchTable, QStringLiteral("テーブル「%1」が見つかりません。").arg(name));
}

[[noreturn]] void noSuchColumn(const QString& name) {
    fail(ErrorKind::NoSuchColumn, QStringLiteral("列「%1」が見つかりません。").arg(name));
}

// ---------------------------------------------------------------- tokens

enum class Tok { End, Word, Quoted, String, Number, Date, Param, Sym };

struct Token {
    Tok kind = Tok::End;
    QString text;
    int pos = 0;
    int end = 0;  // just after the token in the statement
};

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool isIdentChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    return !c.isSpace();
}

std::vector<Token> lex(const QString& s) {
    std::vector<Token> out;
    out.reserve(s.size() / 4 + 4);
    const int n = s.size();
    int i = 0;
    auto closing = [&](QChar close, int from, const QString& what) {
        const int e = s.indexOf(close, from);
        if (e < 0)
            fail(ErrorKind::Syntax,
                 QStringLiteral("SQL 文の構文エラーです（%1の終わりの %2 がありません）。").arg(what, close));
        return e;
    };
    while (i < n) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (u == '\'') {
            ++i;
            for (;;) {
                if (i >= n)
                    fail(ErrorKind::Syntax,
                         QStringLiteral("SQL 文の構文エラーです（文字列の終わりの ' がありません）。"));
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        t.text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += s[i++];
            }
            t.kind = Tok::String;
        } else if (u == '[' || u == '`') {
            const int e = closing(u == '[' ? QLatin1Char(']') : QLatin1Char('`'), i + 1, QStringLiteral("名前"));
            t.text = s.mid(i + 1, e - i - 1);
            if (t.text.trimmed().isEmpty()) unsupported(s.mid(i, e - i + 1));
            t.kind = Tok::Quoted;
            i = e + 1;
        } else if (u == '#') {
            const int e = closing(QLatin1Char('#'), i + 1, QStringLiteral("日付"));
            t.text = s.mid(i + 1, e - i - 1);
            t.kind = Tok::Date;
            i = e + 1;
        } else if (isAsciiDigit(c)) {
            int j = i;
            while (j < n && isAsciiDigit(s[j])) ++j;
            if (j + 1 < n && s[j] == QLatin1Char('.') && isAsciiDigit(s[j + 1])) {
                ++j;
                while (j < n && isAsciiDigit(s[j])) ++j;
            }
            if (j < n && isIdentChar(s[j])) {  // a name that begins with a digit (4印刷件名)
                while (j < n && isIdentChar(s[j])) ++j;
                t.kind = Tok::Word;
            } else {
                t.kind = Tok::Number;
            }
            t.text = s.mid(i, j - i);
            i = j;
        } else if (isIdentChar(c)) {
            int j = i;
            while (j < n && isIdentChar(s[j])) ++j;
            t.kind = Tok::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (u == '?') {
            t.kind = Tok::Param;
            t.text = QStringLiteral("?");
            ++i;
        } else {
            static const char* const two[] = {"<>", "<=", ">="};
            t.kind = Tok::Sym;
            for (const char* op : two) {
                if (i + 1 < n && u == op[0] && s[i + 1].unicode() == op[1]) t.text = QLatin1String(op);
            }
            if (t.text.isEmpty()) {
                if (!QStringView(u"=<>+-*/&(),.;").contains(c)) unsupported(QString(c));
                t.text = QString(c);
            }
            i += t.text.size();
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    Token end;
    end.pos = end.end = n;
    out.push_back(end);
    return out;
}

// Words that end an expression or a name list; they are names only in brackets.
bool isReserved(const QString& w) {
    static const char* const words[] = {
        "SELECT", "DISTINCT", "DISTINCTROW", "TOP", "FROM",   "WHERE",  "ORDER",   "GROUP",  "HAVING",
        "BY",     "ASC",      "DESC",        "UNION", "ALL",  "INTO",   "AS",      "ON",     "INNER",
        "LEFT",   "RIGHT",    "OUTER",       "FULL",  "JOIN", "AND",    "OR",      "NOT",    "LIKE",
        "BETWEEN", "IS",      "NULL",        "TRUE",  "FALSE", "IN",    "EXISTS",  "INSERT", "VALUES",
        "UPDATE", "SET",      "DELETE",      "DROP",  "ALTER", "CREATE", "TABLE",  "INDEX",  "XOR",
        "MOD",    "EQV",      "IMP",         "TRANSFORM", "PIVOT", "PARAMETERS", "WITH"};
    for (const char* k : words)
        if (w.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- syntax tree

enum class EK { Num, Str, Date, Null, Bool, Param, Col, Neg, Not, Bin, Concat, Like, Between, IsNull, Func, Paren };

struct Expr;
using ExprP = std::unique_ptr<Expr>;

struct Expr {
    EK k = EK::Null;
    QString a;  // Num/Str/Date: the value; Col: qualifier; Bin: operator; Func: name
    QString b;  // Col: the name as written
    int num = 0;        // Param: its number; Bool: -1 or 0
    bool neg = false;   // Not Like, Not Between, Is Not Null; Func: count(*)
    std::vector<ExprP> kids;
    int src = -1;       // Col, resolved: source index, or -2 for a select alias
    QString col;        // Col, resolved: the schema spelling (or the alias)
};

ExprP makeExpr(EK k) {
    auto e = std::make_unique<Expr>();
    e->k = k;
    return e;
}

struct SelItem {
    enum Kind { Star, QualStar, Value } kind = Value;
    QString qual;
    ExprP e;
    QString alias;
};

struct FromNode {
    bool join = false;
    QString table;  // as written
    QString alias;
    int joinType = 0;  // 0 INNER, 1 LEFT, 2 RIGHT
    std::unique_ptr<FromNode> l, r;
    ExprP on;
    int src = -1;
};

struct Core {
    bool distinct = false;
    std::vector<SelItem> items;
    QString into;
    std::vector<std::unique_ptr<FromNode>> from;
    ExprP where;
};

struct OrderTerm {
    ExprP e;
    bool desc = false;
};

struct Query {
    std::vector<Core> cores;
    std::vector<bool> all;
    std::vector<OrderTerm> order;
};

// ---------------------------------------------------------------- parser

class Parser {
public:
    explicit Parser(const QString& text) : text_(text), t_(lex(text)) {}

    int paramCount = 0;
    // The column the expression being parsed is written to (an INSERT's value, an
    // UPDATE's SET), else empty; and so the column of each parameter, in order.
    QString assigning;
    std::vector<QString> paramColumns;
    // Where the statement's first half of a character stands (a UTF-16 index, and in
    // characters from 1), when it has one: a literal holding it is refused naming the
    // column it is written to.
    qsizetype halfIndex = -1;
    qsizetype halfAt = 0;
    // Where a value's column is known only once the whole statement has been read (the
    // values an INSERT ... SELECT selects), the literal holding the half is kept here and
    // refused then, by selectedValuesGoTo.
    bool deferHalf = false;
    const Expr* halfLiteral = nullptr;
    qsizetype halfInLiteral = 0;

    const Token& cur() const { return t_[i_]; }
    const Token& peek(int k = 1) const { return t_[std::min<size_t>(i_ + k, t_.size() - 1)]; }
    void next() {
        if (i_ + 1 < t_.size()) ++i_;
    }

    bool isKw(const char* kw, int k = 0) const {
        const Token& t = peek(k);
        return t.kind == Tok::Word && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    bool acceptKw(const char* kw) {
        if (!isKw(kw)) return false;
        next();
        return true;
    }
    void expectKw(const char* kw) {
        if (!acceptKw(kw)) syntaxHere();
    }
    bool isSym(const char* s, int k = 0) const {
        const Token& t = peek(k);
        return t.kind == Tok::Sym && t.text == QLatin1String(s);
    }
    bool acceptSym(const char* s) {
        if (!isSym(s)) return false;
        next();
        return true;
    }
    void expectSym(const char* s) {
        if (!acceptSym(s)) syntaxHere();
    }

    [[noreturn]] void syntaxHere() const {
        const Token& t = cur();
        if (t.kind == Tok::End)
            fail(ErrorKind::Syntax, QStringLiteral("SQL 文の構文エラーです（文が途中で終わっています）。"));
        fail(ErrorKind::Syntax,
             QStringLiteral("SQL 文の構文エラーです（「%1」の付近）。").arg(text_.mid(t.pos, 24).trimmed()));
    }

    void expectEnd() {
        acceptSym(";");
        if (cur().kind != Tok::End) syntaxHere();
    }

    bool isName(int k = 0) const {
        const Token& t = peek(k);
        return t.kind == Tok::Quoted || (t.kind == Tok::Word && !isReserved(t.text));
    }
    QString name() {
        if (!isName()) {
            if (cur().kind == Tok::Word) unsupported(cur().text);
            syntaxHere();
        }
        QString n = cur().text;
        next();
        if (isSym(".")) unsupported(n + QLatin1Char('.') + peek().text);  // other databases, files
        return n;
    }

    // Expressions, loosest first: Or, And, Not, comparison, &, + -, unary -.
    ExprP parseExpr() { return parseOr(); }

    ExprP parseOr() {
        ExprP l = parseAnd();
        while (acceptKw("OR")) l = bin(QStringLiteral("OR"), std::move(l), parseAnd());
        return l;
    }
    ExprP parseAnd() {
        ExprP l = parseNot();
        while (acceptKw("AND")) l = bin(QStringLiteral("AND"), std::move(l), parseNot());
        return l;
    }
    ExprP parseNot() {
        if (acceptKw("NOT")) {
            ExprP e = makeExpr(EK::Not);
            e->kids.push_back(parseNot());
            return e;
        }
        return parseCompare();
    }
    ExprP parseCompare() {
        ExprP l = parseConcat();
        static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
        for (const char* op : ops) {
            if (acceptSym(op)) return bin(QLatin1String(op), std::move(l), parseConcat());
        }
        bool neg = false;
        if (isKw("NOT") && (isKw("LIKE", 1) || isKw("BETWEEN", 1))) {
            neg = true;
            next();
        }
        if (acceptKw("LIKE")) {
            ExprP e = makeExpr(EK::Like);
            e->neg = neg;
            e->kids.push_back(std::move(l));
            e->kids.push_back(parseConcat());
            return e;
        }
        if (acceptKw("BETWEEN")) {
            ExprP e = makeExpr(EK::Between);
            e->neg = neg;
            e->kids.push_back(std::move(l));
            e->kids.push_back(parseConcat());
            expectKw("AND");
            e->kids.push_back(parseConcat());
            return e;
        }
        if (acceptKw("IS")) {
            ExprP e = makeExpr(EK::IsNull);
            e->neg = acceptKw("NOT");
            expectKw("NULL");
            e->kids.push_back(std::move(l));
            return e;
        }
        if (isKw("IN")) unsupported(QStringLiteral("IN"));
        return l;
    }
    ExprP parseConcat() {
        ExprP l = parseAdd();
        while (acceptSym("&")) {
            ExprP e = makeExpr(EK::Concat);
            e->kids.push_back(std::move(l));
            e->kids.push_back(parseAdd());
            l = std::move(e);
        }
        return l;
    }
    ExprP parseAdd() {
        ExprP l = parseUnary();
        for (;;) {
            if (acceptSym("+")) l = bin(QStringLiteral("+"), std::move(l), parseUnary());
            else if (acceptSym("-")) l = bin(QStringLiteral("-"), std::move(l), parseUnary());
            else break;
        }
        if (isSym("*") || isSym("/")) unsupported(cur().text);
        return l;
    }
    ExprP parseUnary() {
        if (acceptSym("-")) {
            ExprP e = makeExpr(EK::Neg);
            e->kids.push_back(parseUnary());
            return e;
        }
        return parsePrimary();
    }
    ExprP parsePrimary() {
        const Token& t = cur();
        switch (t.kind) {
        case Tok::Number: {
            ExprP e = makeExpr(EK::Num);
            e->a = t.text;
            next();
            return e;
        }
        case Tok::String: {
            const bool half = halfIndex >= t.pos && halfIndex < t.end;
            if (half && !deferHalf) throw halfCharacterInSql(halfAt, assigning, core::loneHalfAt(t.text));
            ExprP e = makeExpr(EK::Str);
            e->a = t.text;
            if (half) {
                halfLiteral = e.get();
                halfInLiteral = core::loneHalfAt(t.text);
            }
            next();
            return e;
        }
        case Tok::Date: {
            ExprP e = makeExpr(EK::Date);
            e->a = dateLiteral(t.text);
            next();
            return e;
        }
        case Tok::Param: {
            ExprP e = makeExpr(EK::Param);
            e->num = ++paramCount;
            paramColumns.resize(static_cast<std::size_t>(paramCount));
            paramColumns.back() = assigning;
            next();
            return e;
        }
        case Tok::Sym:
            if (acceptSym("(")) {
                if (isKw("SELECT")) unsupported(QStringLiteral("(SELECT"));
                ExprP e = makeExpr(EK::Paren);
                e->kids.push_back(parseExpr());
                expectSym(")");
                return e;
            }
            syntaxHere();
        case Tok::Word:
            if (acceptKw("NULL")) return makeExpr(EK::Null);
            if (isKw("TRUE") || isKw("FALSE")) {
                ExprP e = makeExpr(EK::Bool);
                e->num = isKw("TRUE") ? -1 : 0;
                next();
                return e;
            }
            if (isSym("(", 1)) return parseFunction();
            if (isReserved(t.text)) syntaxHere();
            [[fallthrough]];
        case Tok::Quoted: {
            ExprP e = makeExpr(EK::Col);
            e->b = t.text;
            next();
            if (acceptSym(".")) {
                if (isSym("*")) unsupported(e->b + QStringLiteral(".*"));
                if (!isName()) syntaxHere();
                e->a = e->b;
                e->b = cur().text;
                next();
                if (isSym(".")) unsupported(e->a + QLatin1Char('.') + e->b + QLatin1Char('.'));
            }
            return e;
        }
        case Tok::End:
            syntaxHere();
        }
        syntaxHere();
    }
    ExprP parseFunction() {
        const QString fname = cur().text;
        const QString upper = fname.toUpper();
        if (upper != QLatin1String("MAX") && upper != QLatin1String("MIN") && upper != QLatin1String("SUM") &&
            upper != QLatin1String("COUNT"))
            fail(ErrorKind::Syntax, QStringLiteral("関数「%1」はこの SQL 文では使えません。").arg(fname));
        next();
        expectSym("(");
        ExprP e = makeExpr(EK::Func);
        e->a = upper.toLower();
        if (upper == QLatin1String("COUNT") && acceptSym("*")) {
            e->neg = true;
        } else {
            if (isKw("DISTINCT") || isKw("ALL")) unsupported(fname + QStringLiteral("(") + cur().text);
            e->kids.push_back(parseExpr());
        }
        expectSym(")");
        return e;
    }

    // 'yyyy-mm-dd hh:nn:ss' from #yyyy/mm/dd[ hh:nn[:ss]]#.
    static QString dateLiteral(const QString& inner) {
        static const QRegularExpression re(QStringLiteral(
            "^\\s*(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
        const auto m = re.match(inner);
        if (m.hasMatch()) {
            const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            const QTime tm(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            if (d.isValid() && tm.isValid())
                return d.toString(QStringLiteral("yyyy-MM-dd ")) + tm.toString(QStringLiteral("HH:mm:ss"));
        }
        fail(ErrorKind::Syntax, QStringLiteral("日付の値「#%1#」が正しくありません。").arg(inner));
    }

    // SELECT ... [UNION ...] [ORDER BY ...]
    Query parseQuery() {
        Query q;
        for (;;) {
            q.cores.push_back(parseCore(q.cores.empty()));
            if (acceptKw("UNION")) {
                q.all.push_back(acceptKw("ALL"));
                continue;
            }
            break;
        }
        if (acceptKw("ORDER")) {
            expectKw("BY");
            do {
                OrderTerm o;
                o.e = parseExpr();
                if (acceptKw("DESC")) o.desc = true;
                else acceptKw("ASC");
                q.order.push_back(std::move(o));
            } while (acceptSym(","));
        }
        if (isKw("UNION")) unsupported(QStringLiteral("ORDER BY ... UNION"));
        return q;
    }

    Core parseCore(bool first) {
        Core c;
        expectKw("SELECT");
        if (isKw("TOP") || isKw("DISTINCTROW")) unsupported(cur().text);
        if (acceptKw("DISTINCT")) c.distinct = true;
        else acceptKw("ALL");
        do {
            c.items.push_back(parseSelItem());
        } while (acceptSym(","));
        if (acceptKw("INTO")) {
            if (!first) unsupported(QStringLiteral("UNION ... INTO"));
            c.into = name();
        }
        expectKw("FROM");
        do {
            c.from.push_back(parseJoin());
        } while (acceptSym(","));
        if (acceptKw("WHERE")) c.where = parseExpr();
        if (isKw("GROUP") || isKw("HAVING")) unsupported(cur().text.toUpper() + (isKw("GROUP") ? QStringLiteral(" BY") : QString()));
        return c;
    }

    SelItem parseSelItem() {
        SelItem it;
        if (acceptSym("*")) {
            it.kind = SelItem::Star;
            return it;
        }
        if (isName() && isSym(".", 1) && isSym("*", 2)) {
            it.kind = SelItem::QualStar;
            it.qual = cur().text;
            next();
            next();
            next();
            return it;
        }
        it.e = parseExpr();
        it.alias = aliasOpt();
        return it;
    }

    QString aliasOpt() {
        if (acceptKw("AS")) return name();
        if (isName()) return name();
        return {};
    }

    std::unique_ptr<FromNode> parseJoin() {
        std::unique_ptr<FromNode> l = parseFromPrimary();
        for (;;) {
            int type;
            if (isKw("INNER")) type = 0;
            else if (isKw("LEFT")) type = 1;
            else if (isKw("RIGHT")) type = 2;
            else if (isKw("JOIN") || isKw("FULL") || isKw("CROSS")) unsupported(cur().text);
            else break;
            next();
            if (type != 0) acceptKw("OUTER");
            expectKw("JOIN");
            auto j = std::make_unique<FromNode>();
            j->join = true;
            j->joinType = type;
            j->l = std::move(l);
            j->r = parseFromPrimary();
            expectKw("ON");
            j->on = parseExpr();
            l = std::move(j);
        }
        return l;
    }

    std::unique_ptr<FromNode> parseFromPrimary() {
        if (acceptSym("(")) {
            if (isKw("SELECT")) unsupported(QStringLiteral("(SELECT"));
            auto n = parseJoin();
            expectSym(")");
            return n;
        }
        auto n = std::make_unique<FromNode>();
        n->table = name();
        n->alias = aliasOpt();
        return n;
    }

    const QString& text() const { return text_; }

private:
    static ExprP bin(const QString& op, ExprP l, ExprP r) {
        ExprP e = makeExpr(EK::Bin);
        e->a = op;
        e->kids.push_back(std::move(l));
        e->kids.push_back(std::move(r));
        return e;
    }

    const QString& text_;
    std::vector<Token> t_;
    size_t i_ = 0;
};

// ---------------------------------------------------------------- emitting SQLite

void quoteInto(QString& out, const QString& name) {
    out += QLatin1Char('"');
    for (QChar c : name) {
        if (c == QLatin1Char('"')) out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
}

QString quoted(const QString& name) {
    QString s;
    quoteInto(s, name);
    return s;
}

void stringInto(QString& out, const QString& v) {
    out += QLatin1Char('\'');
    for (QChar c : v) {
        if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
}

// Names the program makes (tables, columns, indexes) are kept in their NFKC form.
QString newName(const QString& n) { return n.normalized(QString::NormalizationForm_KC); }

struct Source {
    QString table;  // schema spelling
    QString alias;  // as written, may be empty
    QString key;    // folded alias, or folded table
    QString tableKey;
    const QString& ref() const { return alias.isEmpty() ? table : alias; }
};

struct Scope {
    std::vector<Source> srcs;
    const Core* core = nullptr;
    bool allowAliases = false;
};

struct OutCol {
    QString name;
    int src = -1;
    QString column;
    const Expr* value = nullptr;  // the item's expression; none for the columns of a *
};

class Emitter {
public:
    Emitter(const SchemaLookup& s, bool fileTables) : schema_(s), fileTables_(fileTables) {}

    // A table read, as FROM names it: the file's own where asked (see translate).
    void tableInto(QString& out, const QString& table) const {
        if (fileTables_) out += QLatin1String("\"main\".");
        quoteInto(out, table);
    }

    QString table(const QString& written) const {
        auto t = schema_.table(written);
        if (!t) noSuchTable(written);
        return *t;
    }

    void collect(FromNode& n, Scope& sc) const {
        if (n.join) {
            collect(*n.l, sc);
            collect(*n.r, sc);
            return;
        }
        Source s;
        s.table = table(n.table);
        s.alias = n.alias;
        s.tableKey = fold(s.table);
        s.key = n.alias.isEmpty() ? s.tableKey : fold(n.alias);
        for (const Source& o : sc.srcs) {
            if (o.key == s.key)
                fail(ErrorKind::Syntax,
                     QStringLiteral("テーブル「%1」が FROM 句に二度あります。別名を付けてください。").arg(s.ref()));
        }
        n.src = int(sc.srcs.size());
        sc.srcs.push_back(std::move(s));
    }

    Scope scopeOf(Core& c) const {
        Scope sc;
        sc.core = &c;
        for (auto& f : c.from) collect(*f, sc);
        return sc;
    }

    int sourceOf(const Scope& sc, const QString& qual) const {
        const QString k = fold(qual);
        for (size_t i = 0; i < sc.srcs.size(); ++i)
            if (sc.srcs[i].key == k) return int(i);
        for (size_t i = 0; i < sc.srcs.size(); ++i)
            if (sc.srcs[i].tableKey == k) return int(i);
        if (schema_.table(qual))
            fail(ErrorKind::Syntax, QStringLiteral("テーブル「%1」はこの文の FROM 句にありません。").arg(qual));
        noSuchTable(qual);
    }

    void resolve(Expr& e, const Scope& sc) const {
        if (e.src != -1) return;
        if (!e.a.isEmpty()) {
            const int s = sourceOf(sc, e.a);
            auto c = schema_.column(sc.srcs[s].table, e.b);
            if (!c) noSuchColumn(e.a + QLatin1Char('.') + e.b);
            e.src = s;
            e.col = *c;
            return;
        }
        for (size_t i = 0; i < sc.srcs.size(); ++i) {
            if (auto c = schema_.column(sc.srcs[i].table, e.b)) {
                if (e.src >= 0)
                    fail(ErrorKind::Syntax,
                         QStringLiteral("列「%1」は「%2」と「%3」の両方にあります。テーブル名を付けてください。")
                             .arg(e.b, sc.srcs[e.src].ref(), sc.srcs[i].ref()));
                e.src = int(i);
                e.col = *c;
            }
        }
        if (e.src >= 0) return;
        if (sc.allowAliases && sc.core) {
            const QString k = fold(e.b);
            for (const SelItem& it : sc.core->items) {
                if (!it.alias.isEmpty() && fold(it.alias) == k) {
                    e.src = -2;
                    e.col = it.alias;
                    return;
                }
            }
        }
        noSuchColumn(e.b);
    }

    // Precedence of what an expression emits as, in SQLite's terms.
    static int prec(const Expr& e) {
        switch (e.k) {
        case EK::Bin:
            if (e.a == QLatin1String("OR")) return 1;
            if (e.a == QLatin1String("AND")) return 2;
            if (e.a == QLatin1String("+") || e.a == QLatin1String("-")) return 6;
            return 4;
        case EK::Not: return 3;
        case EK::Like: return e.neg ? 3 : 10;
        case EK::Between: return constantBounds(e) ? 4 : (e.neg ? 3 : 10);
        case EK::IsNull: return 4;
        case EK::Neg: return 8;
        default: return 10;
        }
    }

    // Two number or two date bounds: they can be put in order now.
    static bool constantBounds(const Expr& e) {
        const Expr& lo = *e.kids[1];
        const Expr& hi = *e.kids[2];
        return lo.k == hi.k && (lo.k == EK::Num || lo.k == EK::Date);
    }

    void operand(QString& out, Expr& e, const Scope& sc, int minPrec) const {
        if (prec(e) < minPrec) {
            out += QLatin1Char('(');
            emit(out, e, sc);
            out += QLatin1Char(')');
        } else {
            emit(out, e, sc);
        }
    }

    static void flattenConcat(Expr& e, std::vector<Expr*>& parts) {
        if (e.k == EK::Concat) {
            for (auto& k : e.kids) flattenConcat(*k, parts);
        } else if (e.k == EK::Paren && e.kids[0]->k == EK::Concat) {
            flattenConcat(*e.kids[0], parts);
        } else {
            parts.push_back(&e);
        }
    }

    void column(QString& out, const Expr& e, const Scope& sc) const {
        if (e.src >= 0) {
            quoteInto(out, sc.srcs[e.src].ref());
            out += QLatin1Char('.');
        }
        quoteInto(out, e.col);
    }

    void emit(QString& out, Expr& e, const Scope& sc) const {
        switch (e.k) {
        case EK::Num: out += e.a; return;
        case EK::Str: stringInto(out, e.a); return;
        case EK::Date: stringInto(out, e.a); return;
        case EK::Null: out += QLatin1String("NULL"); return;
        case EK::Bool: out += QString::number(e.num); return;
        case EK::Param:
            out += QLatin1Char('?');
            out += QString::number(e.num);
            return;
        case EK::Col:
            resolve(e, sc);
            column(out, e, sc);
            return;
        case EK::Neg:
            out += QLatin1Char('-');
            operand(out, *e.kids[0], sc, 8);
            return;
        case EK::Not:
            out += QLatin1String("NOT ");
            operand(out, *e.kids[0], sc, 4);
            return;
        case EK::Paren:
            if (prec(*e.kids[0]) == 10) {
                emit(out, *e.kids[0], sc);
            } else {
                out += QLatin1Char('(');
                emit(out, *e.kids[0], sc);
                out += QLatin1Char(')');
            }
            return;
        case EK::Bin: {
            const int p = prec(e);
            const bool cmp = p == 4;
            operand(out, *e.kids[0], sc, cmp ? 5 : p);
            out += QLatin1Char(' ');
            out += e.a;
            out += QLatin1Char(' ');
            operand(out, *e.kids[1], sc, cmp ? 5 : p + 1);
            return;
        }
        case EK::Concat: {
            std::vector<Expr*> parts;
            flattenConcat(e, parts);
            out += QLatin1String("jet_concat(");
            for (size_t i = 0; i < parts.size(); ++i) {
                if (i) out += QLatin1String(", ");
                emit(out, *parts[i], sc);
            }
            out += QLatin1Char(')');
            return;
        }
        case EK::Like:
            // A written pattern is checked here, so that it fails even where no row is read.
            if (e.kids[1]->k == EK::Str && !internal::likePatternValid(e.kids[1]->a.toStdString()))
                fail(ErrorKind::Syntax, internal::malformedLikeText());
            if (e.neg) out += QLatin1String("NOT ");
            out += QLatin1String("jet_like(");
            emit(out, *e.kids[0], sc);
            out += QLatin1String(", ");
            emit(out, *e.kids[1], sc);
            out += QLatin1Char(')');
            return;
        case EK::Between:
            between(out, e, sc);
            return;
        case EK::IsNull:
            operand(out, *e.kids[0], sc, 5);
            out += e.neg ? QLatin1String(" IS NOT NULL") : QLatin1String(" IS NULL");
            return;
        case EK::Func:
            out += e.a;
            out += QLatin1Char('(');
            if (e.neg) out += QLatin1Char('*');
            else emit(out, *e.kids[0], sc);
            out += QLatin1Char(')');
            return;
        }
    }

    // The source whose search text a Like is on: its value is exactly the text's
    // columns joined with &, and the query joins every other table the text takes
    // a column from on the text's keys (in an ON or in the WHERE, ANDed). -1 if none.
    int searchTextOwner(Expr& e, const Scope& sc) const {
        if (e.k != EK::Like) return -1;
        Expr& v = *e.kids[0];
        if (!(v.k == EK::Concat || (v.k == EK::Paren && v.kids[0]->k == EK::Concat))) return -1;
        std::vector<Expr*> parts;
        flattenConcat(v, parts);
        for (Expr* p : parts) {
            if (p->k != EK::Col) return -1;
            resolve(*p, sc);
            if (p->src < 0) return -1;
        }
        for (Expr* owner : parts) {
            const int s = owner->src;
            const auto* blocks = schema_.searchBlocks(sc.srcs[s].table);
            if (!blocks || blocks->columns.size() != parts.size()) continue;
            const auto* def = &blocks->columns;
            bool same = true;
            for (size_t i = 0; same && i < parts.size(); ++i) {
                const auto& d = (*def)[i];
                same = parts[i]->col == d.column &&
                       (d.other ? sc.srcs[parts[i]->src].table == d.table &&
                                      joinedOn(sc, s, parts[i]->src, d.keys, d.fromKeys)
                                : parts[i]->src == s);
            }
            if (same) return s;
        }
        return -1;
    }

    // The conditions ANDed in the ON clauses of a select (and its WHERE).
    static std::vector<const Expr*> joinTerms(const Core& c, bool withWhere) {
        std::vector<const Expr*> terms;
        const auto ands = [&](auto& self, const Expr* x) -> void {
            while (x->k == EK::Paren) x = x->kids[0].get();
            if (x->k == EK::Bin && x->a == QLatin1String("AND")) {
                self(self, x->kids[0].get());
                self(self, x->kids[1].get());
            } else {
                terms.push_back(x);
            }
        };
        const auto ons = [&](auto& self, const FromNode& n) -> void {
            if (!n.join) return;
            ands(ands, n.on.get());
            self(self, *n.l);
            self(self, *n.r);
        };
        for (const auto& n : c.from) ons(ons, *n);
        if (withWhere && c.where) ands(ands, c.where.get());
        return terms;
    }

    // Whether the query's ON conditions or WHERE hold, ANDed, a = b for each pair of
    // keys of source `a` and fromKeys of source `b`.
    bool joinedOn(const Scope& sc, int a, int b, const QStringList& keys, const QStringList& fromKeys) const {
        if (!sc.core || keys.isEmpty() || keys.size() != fromKeys.size()) return false;
        const std::vector<const Expr*> terms = joinTerms(*sc.core, true);
        const auto col = [&](const Expr* x, int src, const QString& name) {
            while (x->k == EK::Paren) x = x->kids[0].get();
            if (x->k != EK::Col) return false;
            resolve(*const_cast<Expr*>(x), sc);
            return x->src == src && x->col == name;
        };
        for (int k = 0; k < keys.size(); ++k) {
            bool found = false;
            for (const Expr* t : terms) {
                if (t->k != EK::Bin || t->a != QLatin1String("=")) continue;
                const Expr* l = t->kids[0].get();
                const Expr* r = t->kids[1].get();
                found = (col(l, a, keys[k]) && col(r, b, fromKeys[k])) || (col(r, a, keys[k]) && col(l, b, fromKeys[k]));
                if (found) break;
            }
            if (!found) return false;
        }
        return true;
    }

    void between(QString& out, Expr& e, const Scope& sc) const {
        Expr& x = *e.kids[0];
        Expr* lo = e.kids[1].get();
        Expr* hi = e.kids[2].get();
        if (constantBounds(e)) {
            const bool swap = lo->k == EK::Num ? lo->a.toDouble() > hi->a.toDouble() : lo->a > hi->a;
            if (swap) std::swap(lo, hi);
            operand(out, x, sc, 5);
            out += e.neg ? QLatin1String(" NOT BETWEEN ") : QLatin1String(" BETWEEN ");
            operand(out, *lo, sc, 5);
            out += QLatin1String(" AND ");
            operand(out, *hi, sc, 5);
            return;
        }
        // Jet accepts the bounds in either order.
        QString xs, ls, hs;
        operand(xs, x, sc, 5);
        operand(ls, *lo, sc, 5);
        operand(hs, *hi, sc, 5);
        if (e.neg) out += QLatin1String("NOT ");
        out += QStringLiteral("((%1 BETWEEN %2 AND %3) OR (%1 BETWEEN %3 AND %2))").arg(xs, ls, hs);
    }

    static bool hasAggregate(const Expr& e) {
        if (e.k == EK::Func) return true;
        for (const auto& k : e.kids)
            if (hasAggregate(*k)) return true;
        return false;
    }

    void fromNode(QString& out, FromNode& n, const Scope& sc) const {
        if (!n.join) {
            tableInto(out, sc.srcs[n.src].table);
            if (!n.alias.isEmpty()) {
                out += QLatin1String(" AS ");
                quoteInto(out, n.alias);
            }
            return;
        }
        // SQLite has no RIGHT JOIN: the same rows come from a LEFT JOIN with the sides swapped.
        FromNode* l = n.l.get();
        FromNode* r = n.r.get();
        if (n.joinType == 2) std::swap(l, r);
        fromNode(out, *l, sc);
        out += n.joinType == 0 ? QLatin1String(" INNER JOIN ") : QLatin1String(" LEFT JOIN ");
        if (r->join) out += QLatin1Char('(');
        fromNode(out, *r, sc);
        if (r->join) out += QLatin1Char(')');
        out += QLatin1String(" ON ");
        emit(out, *n.on, sc);
    }

    int starSource(const Scope& sc, const QString& qual) const { return sourceOf(sc, qual); }

    // The core's SELECT ... FROM ... WHERE ..., resolving into sc.
    void core(QString& out, Core& c, Scope& sc, bool withRowid) const {
        selectList(out, c, sc, withRowid);
        from(out, c, sc);
        where(out, c, sc);
    }

    // SELECT [DISTINCT] and the result columns.
    void selectList(QString& out, Core& c, const Scope& sc, bool withRowid) const {
        out += QLatin1String("SELECT ");
        if (c.distinct) out += QLatin1String("DISTINCT ");
        for (size_t i = 0; i < c.items.size(); ++i) {
            if (i) out += QLatin1String(", ");
            SelItem& it = c.items[i];
            if (it.kind == SelItem::Star) {
                if (sc.srcs.size() == 1) {
                    out += QLatin1Char('*');
                } else {  // written order, also where a RIGHT JOIN was turned round
                    for (size_t s = 0; s < sc.srcs.size(); ++s) {
                        if (s) out += QLatin1String(", ");
                        quoteInto(out, sc.srcs[s].ref());
                        out += QLatin1String(".*");
                    }
                }
            } else if (it.kind == SelItem::QualStar) {
                quoteInto(out, sc.srcs[starSource(sc, it.qual)].ref());
                out += QLatin1String(".*");
            } else {
                emit(out, *it.e, sc);
                if (!it.alias.isEmpty()) {
                    out += QLatin1String(" AS ");
                    quoteInto(out, it.alias);
                }
            }
        }
        if (withRowid) {
            out += QLatin1String(", ");
            quoteInto(out, sc.srcs[0].ref());
            out += QLatin1String(".rowid AS \"__rowid__\"");
        }
    }

    void from(QString& out, Core& c, const Scope& sc) const {
        out += QLatin1String(" FROM ");
        for (size_t i = 0; i < c.from.size(); ++i) {
            if (i) out += QLatin1String(", ");
            fromNode(out, *c.from[i], sc);
        }
    }

    void where(QString& out, Core& c, const Scope& sc) const {
        if (c.where) {
            out += QLatin1String(" WHERE ");
            emit(out, *c.where, sc);
        }
    }

    // Whether a condition narrows the rows through an index: one of its AND terms
    // compares an indexed column with a constant. A filter that cannot (Like, &,
    // OR of several columns) has to look at every row anyway; the rows it keeps are
    // then better sorted afterwards than fetched one by one in the order of an index.
    bool narrowsByIndex(const Expr& e, const Scope& sc) const { return narrowingSource(e, sc) >= 0; }

    // The source whose index narrows the rows (see narrowsByIndex), or -1.
    // `term`, when given, is set to the AND term that narrows.
    int narrowingSource(const Expr& e, const Scope& sc, const Expr** term = nullptr) const {
        const Expr* x = &e;
        while (x->k == EK::Paren) x = x->kids[0].get();
        if (x->k == EK::Bin && x->a.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0) {
            const int left = narrowingSource(*x->kids[0], sc, term);
            return left >= 0 ? left : narrowingSource(*x->kids[1], sc, term);
        }
        if (term) *term = x;
        int src = -1;
        auto indexedCol = [&](const Expr* k) {
            while (k->k == EK::Paren) k = k->kids[0].get();
            const bool yes = k->k == EK::Col && k->src >= 0 && schema_.isIndexed(sc.srcs[k->src].table, k->col);
            if (yes) src = k->src;
            return yes;
        };
        auto constant = [](const Expr* k) {
            while (k->k == EK::Paren) k = k->kids[0].get();
            return k->k == EK::Num || k->k == EK::Str || k->k == EK::Date || k->k == EK::Param ||
                   (k->k == EK::Neg && k->kids[0]->k == EK::Num);
        };
        bool narrows = false;
        if (x->k == EK::Bin) {
            static const QStringList cmp = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                                            QStringLiteral("<="), QStringLiteral(">=")};
            if (!cmp.contains(x->a)) return -1;
            narrows = (indexedCol(x->kids[0].get()) && constant(x->kids[1].get())) ||
                      (indexedCol(x->kids[1].get()) && constant(x->kids[0].get()));
        } else if (x->k == EK::IsNull) {
            narrows = !x->neg && indexedCol(x->kids[0].get());
        } else if (x->k == EK::Between) {
            narrows = !x->neg && indexedCol(x->kids[0].get()) && constant(x->kids[1].get()) &&
                      constant(x->kids[2].get());
        }
        return narrows ? src : -1;
    }

    // The result columns of a core whose items were emitted (resolved) already.
    std::vector<OutCol> outputs(const Core& c, const Scope& sc) const {
        std::vector<OutCol> outs;
        auto all = [&](int s) {
            for (const QString& col : schema_.columns(sc.srcs[s].table)) outs.push_back({col, s, col});
        };
        for (const SelItem& it : c.items) {
            if (it.kind == SelItem::Star) {
                for (size_t s = 0; s < sc.srcs.size(); ++s) all(int(s));
            } else if (it.kind == SelItem::QualStar) {
                all(starSource(sc, it.qual));
            } else {
                const Expr* e = it.e.get();
                while (e->k == EK::Paren) e = e->kids[0].get();
                OutCol o;
                o.value = it.e.get();
                if (e->k == EK::Col && e->src >= 0) {
                    o.src = e->src;
                    o.column = e->col;
                    o.name = e->col;
                }
                if (!it.alias.isEmpty()) o.name = it.alias;
                outs.push_back(o);
            }
        }
        return outs;
    }

    bool isText(const Scope& sc, int src, const QString& col) const {
        return src < 0 || schema_.isTextColumn(sc.srcs[src].table, col);
    }

    struct Emitted {
        QString sql;
        QString baseTable;
        bool hasRowid = false;
        std::vector<OutCol> outs;
        // The value each part of a UNION selects, with its place among the result columns.
        std::vector<std::pair<const Expr*, int>> selected;
        QString keysSql, rowsSql, rowsCondition;
        QStringList keyRefs;
        int ownKey = 0;
        QString scanSql, piecesScanSql;
        std::vector<Translation::OrderTerm> orderTerms;
        QString scanSplit, scanSplitTable, scanSplitCount;
        bool scanSorts = false;
        QString blockSql, termSql, blockStaleSql, blockRowsSql, blockMarkSql;
        std::vector<int> blockKept, blockKeys;
        int blockKeptColumns = 0;
        bool orderedByFirstColumn = false;
    };

    static bool innerOnly(const FromNode& n) {
        if (!n.join) return true;
        return n.joinType == 0 && innerOnly(*n.l) && innerOnly(*n.r);
    }

    // Whether source `s` has a row in every row the FROM gives (is never the Null
    // side of an outer join): a range of its rowids then holds each row once.
    static bool preserved(const FromNode& n, int s) {
        if (!n.join) return n.src == s;
        if (n.joinType == 0) return preserved(*n.l, s) || preserved(*n.r, s);
        return preserved(n.joinType == 2 ? *n.r : *n.l, s);
    }
    static bool preserved(const Core& c, int s) {
        for (const auto& n : c.from)
            if (preserved(*n, s)) return true;
        return false;
    }

    Emitted query(Query& q, bool allowRowid) const {
        Emitted r;
        QString& out = r.sql;
        std::vector<Scope> scopes;
        scopes.reserve(q.cores.size());
        for (size_t i = 0; i < q.cores.size(); ++i) {
            Core& c = q.cores[i];
            scopes.push_back(scopeOf(c));
            Scope& sc = scopes.back();
            bool rowid = false;
            if (allowRowid && q.cores.size() == 1 && c.from.size() == 1 && !c.from[0]->join && !c.distinct) {
                rowid = true;
                for (const SelItem& it : c.items)
                    if (it.e && hasAggregate(*it.e)) rowid = false;
            }
            if (i) out += q.all[i - 1] ? QLatin1String(" UNION ALL ") : QLatin1String(" UNION ");
            core(out, c, sc, rowid);
            if (rowid) {
                r.hasRowid = true;
                r.baseTable = sc.srcs[0].table;
            }
            std::vector<OutCol> outs = outputs(c, sc);
            for (size_t k = 0; k < outs.size(); ++k)
                if (outs[k].value) r.selected.emplace_back(outs[k].value, int(k));
            if (i == 0) r.outs = std::move(outs);
        }
        // Rows can be read by key when one part selects from plain tables.
        bool keyed = allowRowid && q.cores.size() == 1 && !q.cores[0].distinct;
        if (keyed)
            for (const SelItem& it : q.cores[0].items)
                if (it.e && hasAggregate(*it.e)) keyed = false;
        const int orderAt = int(out.size());
        // Without ORDER BY the order is the plan's, which a keys-only query need not
        // share: such results are read whole.
        if (q.order.empty()) return r;
        out += QLatin1String(" ORDER BY ");
        QString tieBreak;
        QStringList termColumns;  // the terms as plain columns, for scanSql
        std::vector<const Expr*> termExprs;  // the terms, resolved (single select only)
        std::vector<Translation::OrderTerm> terms;
        Scope& first = scopes[0];
        // Sorting after filtering where the filter cannot use an index (see narrowsByIndex).
        const bool sortAfter = q.cores.size() == 1 && q.cores[0].where && !narrowsByIndex(*q.cores[0].where, first);
        for (size_t i = 0; i < q.order.size(); ++i) {
            OrderTerm& o = q.order[i];
            Expr* e = o.e.get();
            while (e->k == EK::Paren) e = e->kids[0].get();
            if (e->k != EK::Col) unsupported(QStringLiteral("ORDER BY の式"));
            QString term;
            bool text;
            if (q.cores.size() == 1) {
                first.allowAliases = true;
                resolve(*e, first);
                if (sortAfter && e->src >= 0) term = QStringLiteral("+");
                column(term, *e, first);
                text = e->src == -2 || isText(first, e->src, e->col);
                if (e->src == -2) keyed = false;  // an alias exists only in the full select
                QString plain;
                if (e->src >= 0) column(plain, *e, first);
                termColumns << plain;
                termExprs.push_back(e);
            } else {
                // After UNION SQLite takes result columns only: name them by position.
                const int pos = unionColumn(*e, first, r.outs);
                term = QString::number(pos + 1);
                text = isText(first, r.outs[pos].src, r.outs[pos].column);
            }
            if (i == 0 && !o.desc && !r.outs.empty()) {
                if (q.cores.size() > 1) r.orderedByFirstColumn = term == QLatin1String("1");
                else if (e->src == -2) r.orderedByFirstColumn = fold(e->col) == fold(r.outs[0].name);
                else r.orderedByFirstColumn = e->src >= 0 && e->src == r.outs[0].src && e->col == r.outs[0].column;
            }
            if (i) out += QLatin1String(", ");
            out += term;
            terms.push_back({o.desc, text});
            if (o.desc) out += QLatin1String(" DESC");
            if (text) {
                tieBreak += QLatin1String(", ");
                tieBreak += term;
                tieBreak += QLatin1String(" COLLATE BINARY");
                if (o.desc) tieBreak += QLatin1String(" DESC");
            }
        }
        // Rows equal in every term keep a stable order: texts that fold alike in their
        // spelling's byte order. Not after a last term that is no text (an ID): it
        // parts such rows already, and the byte order after it would make SQLite sort
        // again what an index gives in order.
        const bool lastIsText = terms.empty() || terms.back().text;
        if (lastIsText) out += tieBreak;
        for (Translation::OrderTerm& t : terms) t.bytes = t.text && lastIsText;
        if (keyed) {
            keyedParts(r, q.cores[0], first, out.mid(orderAt));
            bool inner = true;
            for (const auto& n : q.cores[0].from) inner = inner && innerOnly(*n);
            // A filter an index narrows splits on the table of that index: each part
            // then walks the index and joins only its own rows. Over outer joins only
            // on a table that is in every row (never the Null side).
            const Expr* narrowing = nullptr;
            int split = !q.cores[0].where ? -1
                        : sortAfter       ? 0
                                          : narrowingSource(*q.cores[0].where, first, &narrowing);
            if (split >= 0 && !inner && !preserved(q.cores[0], split)) {
                split = -1;
                narrowing = nullptr;
            }
            if (sortAfter || split >= 0) {
                r.scanSql = QLatin1String("SELECT ") + r.keyRefs.join(QLatin1String(", "));
                for (const QString& c : termColumns) r.scanSql += QLatin1String(", ") + c;
                from(r.scanSql, q.cores[0], first);
                r.scanSql += QLatin1String(" WHERE (");
                emit(r.scanSql, *q.cores[0].where, first);
                r.scanSql += QLatin1Char(')');
                r.orderTerms = std::move(terms);
                r.scanSorts = sortAfter;
                if (split >= 0) {
                    r.scanSplit = r.keyRefs[split];
                    const Source& src = first.srcs[static_cast<size_t>(split)];
                    tableInto(r.scanSplitTable, src.table);
                    if (narrowing) {
                        // How many rows the index narrows to (counted up to ?1), on that table alone.
                        r.scanSplitCount = QLatin1String("SELECT count(*) FROM (SELECT 1 FROM ");
                        tableInto(r.scanSplitCount, src.table);
                        if (!src.alias.isEmpty()) {
                            r.scanSplitCount += QLatin1String(" AS ");
                            quoteInto(r.scanSplitCount, src.alias);
                        }
                        r.scanSplitCount += QLatin1String(" WHERE ");
                        emit(r.scanSplitCount, *const_cast<Expr*>(narrowing), first);
                        r.scanSplitCount += QLatin1String(" LIMIT :many)");
                    }
                }
                // A filter on a search text reads the text's blocks instead.
                if (sortAfter && inner) blockSearch(r, q.cores[0], first, termColumns, termExprs);
            } else if (!q.cores[0].where && preserved(q.cores[0], 0)) {
                r.piecesScanSql = QLatin1String("SELECT ") + r.keyRefs.join(QLatin1String(", "));
                for (const QString& c : termColumns) r.piecesScanSql += QLatin1String(", ") + c;
                from(r.piecesScanSql, q.cores[0], first);
                r.piecesScanSql += QLatin1String(" WHERE (1)");
                r.orderTerms = std::move(terms);
                r.scanSplit = r.keyRefs[0];
                tableInto(r.scanSplitTable, first.srcs[0].table);
            }
        }
        return r;
    }

    // A search whose filter is Likes on one table's search text (kept in blocks),
    // joined by And, Or and Not, over inner joins: the statements that find its rows
    // in the blocks (see Translation::blockSql); nothing otherwise.
    void blockSearch(Emitted& r, Core& c, const Scope& sc, const QStringList& termColumns,
                     const std::vector<const Expr*>& termExprs) const {
        if (!c.where) return;
        const int owner = firstTextOwner(*c.where, sc);
        if (owner < 0) return;
        QString mask;
        if (!blockMask(mask, *c.where, sc, owner)) return;
        const Source& src = sc.srcs[size_t(owner)];
        const SchemaLookup::SearchBlocks* def = schema_.searchBlocks(src.table);
        QString blocks, stale;
        quoteInto(blocks, QStringLiteral("__varlo_search_") + src.table);
        quoteInto(stale, QStringLiteral("__varlo_stale_") + src.table);
        const QString& key = r.keyRefs[owner];
        const QString rows = QString::number(internal::blocks::kRows);
        QString terms, nulls;
        for (const QString& t : termColumns) {
            terms += QLatin1String(", ") + t;
            nulls += QLatin1String(", NULL");
        }
        for (int k = 1; k < r.keyRefs.size(); ++k) nulls += QLatin1String(", NULL");
        QString rest;
        from(rest, c, sc);
        r.blockSql = QLatin1String("SELECT \"__block\".b, \"__block\".m, \"__block\".k, ") + mask +
                     QLatin1String(", NULL") + nulls + QLatin1String(" FROM ") + blocks +
                     QLatin1String(" AS \"__block\" WHERE \"__block\".b BETWEEN ?1 AND ?2 AND \"__block\".b NOT IN "
                                   "(SELECT b FROM ") +
                     stale + QLatin1String(") UNION ALL SELECT NULL, NULL, NULL, NULL, ") +
                     r.keyRefs.join(QLatin1String(", ")) + terms + QLatin1String(" FROM ") + stale +
                     QLatin1String(" AS \"__stale\" CROSS JOIN") + rest.mid(5) +
                     QLatin1String(" WHERE \"__stale\".b BETWEEN ?1 AND ?2 AND ") + key +
                     QLatin1String(" BETWEEN \"__stale\".b * ") + rows + QLatin1String(" AND \"__stale\".b * ") + rows +
                     QLatin1String(" + ") + QString::number(internal::blocks::kRows - 1) + QLatin1String(" AND (");
        emit(r.blockSql, *c.where, sc);
        r.blockSql += QLatin1Char(')');
        // What a search reads besides: the stale blocks, the blocks the rows of a range
        // of rowids lie in (to find rows whose block is missing), and marking a block
        // stale (one that does not read as a block).
        QString table;
        tableInto(table, src.table);
        r.blockStaleSql = QLatin1String("SELECT b FROM ") + stale + QLatin1String(" WHERE b BETWEEN ?1 AND ?2 ORDER BY b");
        r.blockRowsSql = QLatin1String("SELECT DISTINCT rowid >> ") + QString::number(internal::blocks::kShift) +
                         QLatin1String(" FROM ") + table + QLatin1String(" WHERE rowid BETWEEN ?1 AND ?2");
        r.blockMarkSql = QLatin1String("INSERT OR IGNORE INTO ") + stale + QLatin1String(" (b) VALUES (?1)");
        // The sort values and the joined rows' keys kept in the blocks, when the query
        // sorts by kept columns and joins only the tables the text takes values from,
        // only on its keys; else each row found is read (with the rows joined to it).
        r.blockKeptColumns = int(def->kept.size() + def->others.size());
        r.blockKept.clear();
        r.blockKeys.clear();
        r.termSql.clear();
        bool kept = keptKeys(c, sc, owner, *def, r.blockKeys);
        for (const Expr* e : termExprs) {
            const int at = kept && e->src == owner ? int(def->kept.indexOf(e->col)) : -1;
            kept = at >= 0;
            if (!kept) break;
            r.blockKept.push_back(at);
        }
        if (!kept) {
            r.blockKept.clear();
            r.blockKeys.clear();
            r.termSql = QLatin1String("SELECT ") + r.keyRefs.join(QLatin1String(", ")) + terms;
            from(r.termSql, c, sc);
            r.termSql += QLatin1String(" WHERE ") + key + QLatin1String(" BETWEEN ?1 AND ?2 AND (?3 >> (") + key +
                         QLatin1String(" & ") + QString::number(internal::blocks::kRows - 1) + QLatin1String(")) & 1");
        }
        r.scanSplit = key;
        r.scanSplitTable.clear();
        tableInto(r.scanSplitTable, src.table);
        r.scanSplitCount.clear();
    }

    // For each source, where a row found in the blocks of source `owner` has its
    // rowid: -1 for the owner's own, else the number of the kept value holding it.
    // False when a source is not a table the text takes values from, or the sources
    // are joined on anything but the text's keys (the kept rowid would not be the
    // joined row then).
    bool keptKeys(Core& c, const Scope& sc, int owner, const SchemaLookup::SearchBlocks& def,
                  std::vector<int>& keys) const {
        keys.clear();
        QStringList used;
        for (size_t s = 0; s < sc.srcs.size(); ++s) {
            if (int(s) == owner) {
                keys.push_back(-1);
                continue;
            }
            const int at = int(def.others.indexOf(sc.srcs[s].table));
            if (at < 0 || used.contains(sc.srcs[s].table)) return false;
            used << sc.srcs[s].table;
            keys.push_back(int(def.kept.size()) + at);
        }
        if (sc.srcs.size() == 1) return true;
        if (c.from.size() != 1) return false;
        // Every ON condition (ANDed) is one of the text's key equalities.
        const std::vector<const Expr*> ons = joinTerms(c, false);
        const auto column = [&](const Expr* x) -> Expr* {
            while (x->k == EK::Paren) x = x->kids[0].get();
            if (x->k != EK::Col) return nullptr;
            auto* col = const_cast<Expr*>(x);
            resolve(*col, sc);
            return col->src >= 0 ? col : nullptr;
        };
        for (const Expr* on : ons) {
            if (on->k != EK::Bin || on->a != QLatin1String("=")) return false;
            Expr* a = column(on->kids[0].get());
            Expr* b = column(on->kids[1].get());
            if (!a || !b) return false;
            if (b->src == owner) std::swap(a, b);
            if (a->src != owner || b->src == owner) return false;
            bool key = false;
            for (const SchemaLookup::SearchColumn& part : def.columns)
                for (int k = 0; !key && part.other && k < part.keys.size(); ++k)
                    key = part.table == sc.srcs[size_t(b->src)].table && part.keys[k] == a->col && part.fromKeys[k] == b->col;
            if (!key) return false;
        }
        return true;
    }

    // The source whose search text the condition's first Like is on, or -1.
    int firstTextOwner(Expr& e, const Scope& sc) const {
        if (e.k == EK::Like) return searchTextOwner(e, sc);
        for (auto& k : e.kids)
            if (const int s = firstTextOwner(*k, sc); s >= 0) return s;
        return -1;
    }

    // The condition as the bits of a block's rows it holds for: Like on the text of
    // source `owner` as jet_block_like's bits, Not Like and Not as the rows with a
    // text less those, And and Or as both and either. False for anything else (or a
    // pattern that is not written out), which the blocks cannot answer.
    bool blockMask(QString& out, Expr& e, const Scope& sc, int owner) const {
        switch (e.k) {
        case EK::Paren: return blockMask(out, *e.kids[0], sc, owner);
        case EK::Not: {
            QString a;
            if (!blockMask(a, *e.kids[0], sc, owner)) return false;
            out += QLatin1String("(~") + a + QLatin1String(" & \"__block\".m)");
            return true;
        }
        case EK::Bin: {
            const bool both = e.a == QLatin1String("AND");
            if (!both && e.a != QLatin1String("OR")) return false;
            QString a, b;
            if (!blockMask(a, *e.kids[0], sc, owner) || !blockMask(b, *e.kids[1], sc, owner)) return false;
            out += QLatin1Char('(') + a + (both ? QLatin1String(" & ") : QLatin1String(" | ")) + b + QLatin1Char(')');
            return true;
        }
        case EK::Like: {
            if (e.kids[1]->k != EK::Str || searchTextOwner(e, sc) != owner) return false;
            QString like = QLatin1String("jet_block_like(\"__block\".t, \"__block\".k, \"__block\".b, \"__block\".m, ");
            emit(like, *e.kids[1], sc);
            like += QLatin1Char(')');
            out += e.neg ? QLatin1String("(~") + like + QLatin1String(" & \"__block\".m)") : like;
            return true;
        }
        default: return false;
        }
    }

    void keyedParts(Emitted& r, Core& c, const Scope& sc, const QString& order) const {
        QString refs;
        for (size_t s = 0; s < sc.srcs.size(); ++s) {
            QString ref;
            quoteInto(ref, sc.srcs[s].ref());
            ref += QLatin1String(".rowid");
            r.keyRefs << ref;
            if (s) refs += QLatin1String(", ");
            refs += ref;
        }
        // The row's own table: the first one in every row (every join keeps one side
        // whole, so there is one).
        for (size_t s = 0; s < sc.srcs.size(); ++s)
            if (preserved(c, int(s))) {
                r.ownKey = int(s);
                break;
            }
        r.keysSql = QLatin1String("SELECT ") + refs;
        from(r.keysSql, c, sc);
        where(r.keysSql, c, sc);
        r.keysSql += order;
        // The select list as the full query has it, then the keys.
        selectList(r.rowsSql, c, sc, r.hasRowid);
        for (int k = 0; k < r.keyRefs.size(); ++k)
            r.rowsSql += QStringLiteral(", %1 AS \"__key%2__\"").arg(r.keyRefs[k]).arg(k);
        from(r.rowsSql, c, sc);
        if (c.where) emit(r.rowsCondition, *c.where, sc);
    }

    int unionColumn(Expr& e, const Scope& first, const std::vector<OutCol>& outs) const {
        const QString shown = e.a.isEmpty() ? e.b : e.a + QLatin1Char('.') + e.b;
        if (e.a.isEmpty()) {
            const QString k = fold(e.b);
            for (size_t i = 0; i < outs.size(); ++i)
                if (!outs[i].name.isEmpty() && fold(outs[i].name) == k) return int(i);
        }
        resolve(e, first);
        for (size_t i = 0; i < outs.size(); ++i)
            if (outs[i].src == e.src && outs[i].column == e.col) return int(i);
        fail(ErrorKind::Syntax,
             QStringLiteral("ORDER BY の「%1」が UNION の結果の列にありません。").arg(shown));
    }

    const SchemaLookup& schema_;
    const bool fileTables_;
};

// ---------------------------------------------------------------- statements

Translation fromText(const QString& out, StatementKind kind) {
    Translation t;
    t.kind = kind;
    t.sql = out.toStdString();
    return t;
}

Translation select(Parser& p, const Emitter& em) {
    Query q = p.parseQuery();
    p.expectEnd();
    const QString into = q.cores[0].into;
    Emitter::Emitted e = em.query(q, into.isEmpty());
    Translation t;
    t.parameterCount = p.paramCount;
    t.parameterColumns = p.paramColumns;
    if (!into.isEmpty()) {
        if (em.schema_.table(into))
            fail(ErrorKind::Other, QStringLiteral("テーブル「%1」は既にあります。").arg(into));
        t.kind = StatementKind::SelectInto;
        t.intoTable = newName(into);
        t.selectSql = e.sql.toStdString();
        t.sql = t.selectSql;
        t.changesSchema = true;
        return t;
    }
    t.kind = StatementKind::Select;
    t.sql = e.sql.toStdString();
    t.baseTable = e.baseTable;
    t.hasRowid = e.hasRowid;
    t.orderedByFirstColumn = e.orderedByFirstColumn;
    if (!e.keysSql.isEmpty()) {
        t.keysSql = e.keysSql.toStdString();
        t.rowsSql = e.rowsSql.toStdString();
        t.rowsCondition = e.rowsCondition.toStdString();
        for (const QString& k : e.keyRefs) t.keyRefs.push_back(k.toStdString());
        t.ownKey = e.ownKey;
        t.scanSql = e.scanSql.toStdString();
        t.piecesScanSql = e.piecesScanSql.toStdString();
        t.orderTerms = e.orderTerms;
        t.scanSplit = e.scanSplit.toStdString();
        t.scanSorts = e.scanSorts;
        t.scanSplitCount = e.scanSplitCount.toStdString();
        t.scanSplitTable = e.scanSplitTable.toStdString();
        // The block statements number their own values from ?1.
        if (p.paramCount == 0) {
            t.blockSql = e.blockSql.toStdString();
            t.blockStaleSql = e.blockStaleSql.toStdString();
            t.blockRowsSql = e.blockRowsSql.toStdString();
            t.blockMarkSql = e.blockMarkSql.toStdString();
            t.termSql = e.termSql.toStdString();
            t.blockKept = e.blockKept;
            t.blockKeys = e.blockKeys;
            t.blockKeptColumns = e.blockKeptColumns;
        }
    }
    return t;
}

Scope tableScope(const Emitter& em, const QString& written, QString& tableOut) {
    Scope sc;
    Source s;
    s.table = em.table(written);
    s.tableKey = fold(s.table);
    s.key = s.tableKey;
    tableOut = s.table;
    sc.srcs.push_back(s);
    return sc;
}

// An INSERT ... SELECT writes each selected value to the column at its place: a
// parameter within it is that column's, and a literal holding half of a character is
// refused naming it. What the select reads elsewhere (its conditions) goes to no column.
void selectedValuesGoTo(Parser& p, const std::vector<std::pair<const Expr*, int>>& selected, const QStringList& cols) {
    const std::function<void(const Expr&, const QString&)> walk = [&](const Expr& e, const QString& column) {
        if (e.k == EK::Param) p.paramColumns[static_cast<size_t>(e.num - 1)] = column;
        if (&e == p.halfLiteral) throw halfCharacterInSql(p.halfAt, column, p.halfInLiteral);
        for (const ExprP& k : e.kids) walk(*k, column);
    };
    for (const auto& [value, at] : selected)
        if (at < cols.size()) walk(*value, cols[at]);
    if (p.halfLiteral) throw halfCharacterInSql(p.halfAt);
}

Translation insert(Parser& p, const Emitter& em, const SchemaLookup& schema) {
    p.expectKw("INTO");
    const QString target = em.table(p.name());
    QStringList cols;
    if (p.acceptSym("(")) {
        do {
            const QString c = p.name();
            auto r = schema.column(target, c);
            if (!r) noSuchColumn(c);
            cols << *r;
        } while (p.acceptSym(","));
        p.expectSym(")");
    }
    QString out = QStringLiteral("INSERT INTO ");
    quoteInto(out, target);
    auto columnList = [&](const QStringList& names) {
        out += QLatin1String(" (");
        for (int i = 0; i < names.size(); ++i) {
            if (i) out += QLatin1String(", ");
            quoteInto(out, names[i]);
        }
        out += QLatin1Char(')');
    };
    if (p.acceptKw("VALUES")) {
        if (cols.isEmpty()) cols = schema.columns(target);
        p.expectSym("(");
        std::vector<ExprP> values;
        do {
            const auto i = static_cast<qsizetype>(values.size());
            p.assigning = i < cols.size() ? cols[i] : QString();
            values.push_back(p.parseExpr());
        } while (p.acceptSym(","));
        p.assigning.clear();
        p.expectSym(")");
        p.expectEnd();
        if (int(values.size()) != cols.size())
            fail(ErrorKind::Syntax,
                 QStringLiteral("INSERT INTO の値の数（%1）が列の数（%2）と合いません。")
                     .arg(values.size())
                     .arg(cols.size()));
        columnList(cols);
        out += QLatin1String(" VALUES (");
        const Scope none;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) out += QLatin1String(", ");
            const bool date = schema.isDateColumn(target, cols[int(i)]);
            if (date) out += QLatin1String("jet_datetime(");
            em.emit(out, *values[i], none);
            if (date) out += QLatin1Char(')');
        }
        out += QLatin1Char(')');
    } else if (p.isKw("SELECT")) {
        p.deferHalf = true;
        Query q = p.parseQuery();
        p.expectEnd();
        if (!q.cores[0].into.isEmpty()) unsupported(QStringLiteral("INSERT INTO ... SELECT ... INTO"));
        Emitter::Emitted e = em.query(q, false);
        if (cols.isEmpty()) {
            // Jet matches the selected columns to the target's by name, not by position.
            QStringList seen;
            for (const OutCol& o : e.outs) {
                if (o.name.isEmpty())
                    fail(ErrorKind::Syntax,
                         QStringLiteral("INSERT INTO ... SELECT の式には列名（AS 名前）を付けてください。"));
                auto r = schema.column(target, o.name);
                if (!r)
                    fail(ErrorKind::NoSuchColumn,
                         QStringLiteral("挿入先のテーブル「%1」に列「%2」がありません。").arg(target, o.name));
                if (seen.contains(*r))
                    fail(ErrorKind::Syntax, QStringLiteral("列「%1」が二度選ばれています。").arg(*r));
                seen << *r;
            }
            cols = seen;
        } else if (cols.size() != int(e.outs.size())) {
            fail(ErrorKind::Syntax,
                 QStringLiteral("INSERT INTO の列の数（%1）が SELECT の列の数（%2）と合いません。")
                     .arg(cols.size())
                     .arg(e.outs.size()));
        }
        selectedValuesGoTo(p, e.selected, cols);
        columnList(cols);
        out += QLatin1Char(' ');
        out += e.sql;
    } else {
        p.syntaxHere();
    }
    Translation t = fromText(out, StatementKind::Insert);
    t.parameterCount = p.paramCount;
    t.parameterColumns = p.paramColumns;
    return t;
}

Translation update(Parser& p, const Emitter& em, const SchemaLookup& schema) {
    QString target;
    Scope sc = tableScope(em, p.name(), target);
    p.expectKw("SET");
    QString out = QStringLiteral("UPDATE ");
    quoteInto(out, target);
    out += QLatin1String(" SET ");
    bool firstSet = true;
    do {
        QString c = p.name();
        auto r = schema.column(target, c);
        if (!r) noSuchColumn(c);
        p.expectSym("=");
        p.assigning = *r;
        ExprP v = p.parseExpr();
        p.assigning.clear();
        if (!firstSet) out += QLatin1String(", ");
        firstSet = false;
        quoteInto(out, *r);
        out += QLatin1String(" = ");
        const bool date = schema.isDateColumn(target, *r);
        if (date) out += QLatin1String("jet_datetime(");
        em.emit(out, *v, sc);
        if (date) out += QLatin1Char(')');
    } while (p.acceptSym(","));
    if (p.acceptKw("WHERE")) {
        ExprP w = p.parseExpr();
        out += QLatin1String(" WHERE ");
        em.emit(out, *w, sc);
    }
    p.expectEnd();
    Translation t = fromText(out, StatementKind::Update);
    t.parameterCount = p.paramCount;
    t.parameterColumns = p.paramColumns;
    return t;
}

Translation remove(Parser& p, const Emitter& em) {
    p.acceptSym("*");
    p.expectKw("FROM");
    QString target;
    Scope sc = tableScope(em, p.name(), target);
    QString out = QStringLiteral("DELETE FROM ");
    quoteInto(out, target);
    if (p.acceptKw("WHERE")) {
        ExprP w = p.parseExpr();
        out += QLatin1String(" WHERE ");
        em.emit(out, *w, sc);
    }
    p.expectEnd();
    Translation t = fromText(out, StatementKind::Delete);
    t.parameterCount = p.paramCount;
    t.parameterColumns = p.paramColumns;
    return t;
}

// A DEFAULT value: a literal only.
QString defaultLiteral(Parser& p) {
    QString out;
    const bool minus = p.acceptSym("-");
    ExprP e = p.parsePrimary();
    switch (e->k) {
    case EK::Num: out = (minus ? QStringLiteral("-") : QString()) + e->a; return out;
    case EK::Str:
    case EK::Date:
        if (minus) break;
        stringInto(out, e->a);
        return out;
    case EK::Bool:
        if (minus) break;
        return QString::number(e->num);
    case EK::Null:
        if (minus) break;
        return QStringLiteral("NULL");
    default: break;
    }
    unsupported(QStringLiteral("DEFAULT の値"));
}

struct ColumnDef {
    QString name;
    coltypes::Kind kind = coltypes::Kind::Text;
    QString constraints;  // " NOT NULL DEFAULT ..."
    bool primaryKey = false;
    bool unique = false;
};

ColumnDef columnDef(Parser& p) {
    ColumnDef d;
    d.name = newName(p.name());
    if (p.cur().kind != Tok::Word) p.syntaxHere();
    const QString type = p.cur().text;
    auto kind = coltypes::kindOfJetType(type.toStdString());
    if (!kind) fail(ErrorKind::Syntax, QStringLiteral("型「%1」はこの SQL 文では使えません。").arg(type));
    d.kind = *kind;
    p.next();
    int length = 0;
    if (p.acceptSym("(")) {
        if (d.kind != coltypes::Kind::Text || p.cur().kind != Tok::Number) p.syntaxHere();
        length = p.cur().text.toInt();
        p.next();
        p.expectSym(")");
    }
    for (;;) {
        if (p.acceptKw("NOT")) {
            p.expectKw("NULL");
            d.constraints += QLatin1String(" NOT NULL");
        } else if (p.acceptKw("NULL")) {
        } else if (p.acceptKw("DEFAULT")) {
            d.constraints += QLatin1String(" DEFAULT ") + defaultLiteral(p);
        } else if (p.isKw("PRIMARY") || p.isKw("CONSTRAINT")) {
            if (p.acceptKw("CONSTRAINT")) p.name();
            p.expectKw("PRIMARY");
            p.expectKw("KEY");
            d.primaryKey = true;
        } else if (p.acceptKw("UNIQUE")) {
            d.unique = true;
        } else {
            break;
        }
    }
    const QString q = quoted(d.name);
    d.constraints.prepend(QString::fromStdString(coltypes::columnDefinition(d.kind, q.toStdString(), length)));
    d.constraints.prepend(q + QLatin1Char(' '));
    if (d.kind == coltypes::Kind::AutoNumber) {
        d.primaryKey = true;  // the definition carries it
    } else {
        if (d.primaryKey) d.constraints += QLatin1String(" PRIMARY KEY");
        if (d.unique) d.constraints += QLatin1String(" UNIQUE");
    }
    return d;
}

QStringList nameList(Parser& p, const QStringList* known, bool allowOrder, QString& emitted) {
    QStringList names;
    p.expectSym("(");
    do {
        QString n = p.name();
        QString spelt = newName(n);
        if (known) {
            const QString k = fold(n);
            spelt.clear();
            for (const QString& c : *known)
                if (fold(c) == k) spelt = c;
            if (spelt.isEmpty()) noSuchColumn(n);
        }
        if (!names.isEmpty()) emitted += QLatin1String(", ");
        quoteInto(emitted, spelt);
        if (allowOrder) {
            if (p.acceptKw("DESC")) emitted += QLatin1String(" DESC");
            else if (p.acceptKw("ASC")) emitted += QLatin1String(" ASC");
        }
        names << spelt;
    } while (p.acceptSym(","));
    p.expectSym(")");
    return names;
}

Translation createTable(Parser& p, const Emitter& em) {
    const QString written = p.name();
    if (em.schema_.table(written))
        fail(ErrorKind::Other, QStringLiteral("テーブル「%1」は既にあります。").arg(written));
    const QString tname = newName(written);
    p.expectSym("(");
    std::vector<ColumnDef> cols;
    QStringList colNames;
    QStringList tableConstraints;
    QString autoColumn;
    do {
        if (p.isKw("CONSTRAINT") || p.isKw("PRIMARY") || p.isKw("UNIQUE")) {
            if (p.acceptKw("CONSTRAINT")) p.name();
            bool pk = false;
            if (p.acceptKw("PRIMARY")) {
                p.expectKw("KEY");
                pk = true;
            } else {
                p.expectKw("UNIQUE");
            }
            QString list;
            const QStringList names = nameList(p, &colNames, false, list);
            if (pk && !autoColumn.isEmpty()) {
                if (names.size() == 1 && names[0] == autoColumn) continue;  // the AutoNumber is the key already
                fail(ErrorKind::Syntax,
                     QStringLiteral("オートナンバー型の列「%1」があるテーブルの主キーはその列だけにしてください。")
                         .arg(autoColumn));
            }
            tableConstraints << (pk ? QStringLiteral("PRIMARY KEY (") : QStringLiteral("UNIQUE (")) + list +
                                    QLatin1Char(')');
        } else {
            ColumnDef d = columnDef(p);
            const QString k = fold(d.name);
            for (const QString& c : colNames)
                if (fold(c) == k) fail(ErrorKind::Syntax, QStringLiteral("列「%1」が二度あります。").arg(d.name));
            if (d.kind == coltypes::Kind::AutoNumber) {
                if (!autoColumn.isEmpty()) unsupported(QStringLiteral("二つ目のオートナンバー型の列"));
                autoColumn = d.name;
            }
            colNames << d.name;
            cols.push_back(std::move(d));
        }
    } while (p.acceptSym(","));
    p.expectSym(")");
    p.expectEnd();
    int keys = 0;
    for (const ColumnDef& d : cols) keys += d.primaryKey ? 1 : 0;
    for (const QString& c : tableConstraints) keys += c.startsWith(QLatin1String("PRIMARY")) ? 1 : 0;
    if (keys > 1) fail(ErrorKind::Syntax, QStringLiteral("主キーが二つ以上あります。"));
    QString out = QStringLiteral("CREATE TABLE ");
    quoteInto(out, tname);
    out += QLatin1String(" (");
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) out += QLatin1String(", ");
        out += cols[i].constraints;
    }
    for (const QString& c : tableConstraints) out += QLatin1String(", ") + c;
    out += QLatin1Char(')');
    Translation t = fromText(out, StatementKind::CreateTable);
    t.changesSchema = true;
    return t;
}

Translation createIndex(Parser& p, const Emitter& em, bool unique) {
    const QString iname = newName(p.name());
    p.expectKw("ON");
    const QString target = em.table(p.name());
    const QStringList known = em.schema_.columns(target);
    QString list;
    nameList(p, &known, true, list);
    if (p.isKw("WITH")) unsupported(QStringLiteral("WITH"));
    p.expectEnd();
    QString out = unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
    quoteInto(out, iname);
    out += QLatin1String(" ON ");
    quoteInto(out, target);
    out += QLatin1String(" (") + list + QLatin1Char(')');
    Translation t = fromText(out, StatementKind::CreateIndex);
    t.changesSchema = true;
    return t;
}

Translation alterTable(Parser& p, const Emitter& em, const SchemaLookup& schema) {
    p.expectKw("TABLE");
    const QString target = em.table(p.name());
    if (!p.acceptKw("ADD")) unsupported(QStringLiteral("ALTER TABLE ... ") + p.cur().text);
    p.acceptKw("COLUMN");
    ColumnDef d = columnDef(p);
    p.expectEnd();
    if (d.kind == coltypes::Kind::AutoNumber || d.primaryKey || d.unique)
        unsupported(QStringLiteral("ALTER TABLE ... ADD COLUMN の主キー"));
    if (schema.column(target, d.name))
        fail(ErrorKind::Other, QStringLiteral("列「%1」は既にテーブル「%2」にあります。").arg(d.name, target));
    QString out = QStringLiteral("ALTER TABLE ");
    quoteInto(out, target);
    out += QLatin1String(" ADD COLUMN ") + d.constraints;
    Translation t = fromText(out, StatementKind::AlterTable);
    t.changesSchema = true;
    return t;
}

Translation dropTable(Parser& p, const Emitter& em) {
    p.expectKw("TABLE");
    const QString target = em.table(p.name());
    p.expectEnd();
    QString out = QStringLiteral("DROP TABLE ");
    quoteInto(out, target);
    Translation t = fromText(out, StatementKind::DropTable);
    t.changesSchema = true;
    return t;
}

}  // namespace

namespace {

Translation translateStatement(Parser& p, const SchemaLookup& schema, bool fileTables) {
    Emitter em(schema, fileTables);
    if (p.isKw("SELECT")) return select(p, em);
    if (p.acceptKw("INSERT")) return insert(p, em, schema);
    if (p.acceptKw("UPDATE")) return update(p, em, schema);
    if (p.acceptKw("DELETE")) return remove(p, em);
    if (p.acceptKw("DROP")) return dropTable(p, em);
    if (p.acceptKw("ALTER")) return alterTable(p, em, schema);
    if (p.acceptKw("CREATE")) {
        if (p.acceptKw("TABLE")) return createTable(p, em);
        const bool unique = p.acceptKw("UNIQUE");
        if (p.acceptKw("INDEX")) return createIndex(p, em, unique);
        p.syntaxHere();
    }
    if (p.cur().kind == Tok::End)
        fail(ErrorKind::Syntax, QStringLiteral("SQL 文が空です。"));
    if (p.cur().kind == Tok::Word)
        fail(ErrorKind::Syntax, QStringLiteral("この SQL 文では使えない命令です（「%1」）。").arg(p.cur().text));
    p.syntaxHere();
}

}  // namespace

Translation translate(const QString& jetSql, const SchemaLookup& schema, bool fileTables) {
    // A literal holding half of a character would reach the file with a "?" in its place.
    // It is refused before anything else the statement might be refused for, naming the
    // column the literal is written to where the statement says it.
    qsizetype halfIndex = -1;
    const qsizetype halfAt = core::loneHalfAt(jetSql, &halfIndex);
    if (!halfAt) {
        Parser p(jetSql);
        return translateStatement(p, schema, fileTables);
    }
    try {
        Parser p(jetSql);
        p.halfIndex = halfIndex;
        p.halfAt = halfAt;
        translateStatement(p, schema, fileTables);
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::HalfCharacter) throw;
    }
    throw halfCharacterInSql(halfAt);
}

}  // namespace db::jet
