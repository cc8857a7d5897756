#pragma once
// Querying one list of a main window through the shared scratch state.
#include <QString>

namespace common {
class PagedList;
}

namespace Module1 {

// SqlText holds the list's SQL text and ListTotal its row count (left as it was
// when the query failed, which the list reported).
void ListQuery(common::PagedList& list, const QString& sql);

}  // namespace Module1
