#pragma once
// The database layer's piece time set for as long as this lives; the time there was
// before is put back at its end (whatever an earlier test left).
#include <chrono>

#include "platform/db/internal.h"

namespace testsupport {

class PieceTime {
public:
    explicit PieceTime(std::chrono::microseconds time) : was_(db::internal::pieceTime()) {
        db::internal::setPieceTime(time);
    }
    ~PieceTime() { db::internal::setPieceTime(was_); }
    PieceTime(const PieceTime&) = delete;
    PieceTime& operator=(const PieceTime&) = delete;

private:
    std::chrono::microseconds was_;
};

}  // namespace testsupport
