#pragma once
// The shop-wide product and part masters of the catalogue (共通商品, 共通部品) and
// the search-or-add services the delivery and parts-line editors use. The two
// masters are one mechanism described by a MasterSpec; what differs between them
// is data. Everything works on Module1::MainCn and reports its own failures.
#include <QString>
#include <QStringList>
#include <array>

namespace ui {
class ListView;
}

namespace Module1 {

// MasterIdSet's kinds.
inline constexpr int kProductMaster = 1;
inline constexpr int kPartMaster = 2;

// The five values of a master row in list column order:
//   product: ﾒｰｶｰ名, 商品名, 型名, 定価, 仕切
//   part:    名称, 部番, 定価, 売値, 仕切
// Prices are the texts the person typed (digits; a part's may hold "-").
using MasterFields = std::array<QString, 5>;

struct MasterSpec {
    int kind;
    QString table;
    QString updateIdColumn;    // AutoNumber
    QString businessIdColumn;  // set to the update ID right after an insert
    QString originColumn;      // 0 for rows added by the editors' services
    std::array<QString, 5> columns;
    int firstPrice;            // columns from here on are prices
    QString orderBy;           // list order
    bool stampOnWrite;         // the add and the change themselves set 更新日時

    bool isPrice(int i) const { return i >= firstPrice; }
};
const MasterSpec& masterSpec(int kind);

// The key of a row of the administrator's lists: update ID, business ID and origin
// joined by "-". The update ID (part 0) selects the row.
// ---- the administrator's pages ------------------------------------------------------
void MasterListLoad(int kind, ui::ListView& list);
inline void SyohinListLoad(ui::ListView& list) { MasterListLoad(kProductMaster, list); }
inline void BuhinListLoad(ui::ListView& list) { MasterListLoad(kPartMaster, list); }

// Inserts a row from the fields as typed (the database converts the price texts and
// refuses anything that is not a number). False after a reported failure.
bool MasterAdd(int kind, const MasterFields& fields);
inline bool SyohinAdd(const MasterFields& f) { return MasterAdd(kProductMaster, f); }
inline bool BuhinAdd(const MasterFields& f) { return MasterAdd(kPartMaster, f); }

// Overwrites the row with that update ID. An empty price becomes "0", in `fields`
// too, so the window shows what was stored. False after a reported failure (also
// when the row is gone).
bool MasterUpdate(int kind, qint64 updateId, MasterFields& fields);
inline bool SyohinUpdate(qint64 id, MasterFields& f) { return MasterUpdate(kProductMaster, id, f); }
inline bool BuhinUpdate(qint64 id, MasterFields& f) { return MasterUpdate(kPartMaster, id, f); }

// Gives the row just inserted on MainCn its business number (its own update ID) and
// stamps it. Returns the number, or 0 after a reported failure.
qint64 MasterIdSet(int kind);

// Deletes the row with that update ID. False after a reported failure.
bool MasterDelete(int kind, qint64 updateId);

// ---- search-or-add services of the delivery and parts-line editors --------------------
// Fills `list` with the rows whose columns contain `text` (Like wildcards in it act
// as such): products by any of the five columns (prices through their text), in the
// database's order; parts by 名称 or 部番, ordered by 名称, 部番. Rows carry no key;
// text and sub-items are the five values in MasterFields order.
void SyohinSearchLoad(const QString& text, ui::ListView& list);
void BuhinSearchLoad(const QString& text, ui::ListView& list);

// After a new delivery (product fields from the editor) or a new parts line was
// stored: when the master lacks it (a product by its 型名 alone, a part by all five
// values), asks whether to add it and adds it on Yes. Returns true when a master row
// was added. A part price that is not a number is reported and nothing is asked.
bool SyohinCheckAdd(const MasterFields& product);
bool BuhinCheckAdd(const MasterFields& part);

// The inserts of the checks: origin 0; the check numbers the row right after.
// False after a reported failure.
bool SyohinAddFromNohin(const MasterFields& product);
bool BuhinAddFromSearch(const MasterFields& part);

}  // namespace Module1
