/*
 * Implements ownership and on-demand reading for both forms, told apart by whether winners_ is
 * null. at() passes a slot to made() once its chunk's entry is nonzero; made() checks the slot's
 * own bit, then evaluates the record into made_, replacing the one before.
 */
#include "sweep/slot_table.hpp"

#include "sweep/winner_table.hpp"

namespace vpscan {

slot_table::slot_table(std::size_t slots) : entries_(slots, 0) {}

// The members start at their empty defaults, so the swap leaves other empty.
slot_table::slot_table(slot_table&& other) noexcept { swap(other); }

slot_table& slot_table::operator=(slot_table&& other) noexcept {
  swap(other);
  return *this;
}

// chunk_entries_ is read from winners_, so winners_ must be initialized first, as the declaration
// order ensures.
slot_table::slot_table(winner_table winners, const sweep_settings& settings)
    : winners_(std::make_unique<winner_table>(std::move(winners))),
      chunk_entries_(winners_->chunk_entries()),
      settings_(settings) {}

slot_table::~slot_table() { release(); }

std::size_t slot_table::size() const { return winners_ == nullptr ? entries_.size() : winners_->size(); }

const s_vp_tp* slot_table::made(std::size_t k) const {
  // A listing reads a chunk's slots in turn: its occupied slots are asked for once.
  const std::size_t c = k >> best_s_view::chunk_shift;
  if (c != bits_chunk_) bits_chunk_ = c, bits_ = winners_->occupied_in_chunk(c);
  // With 64 slots to a chunk, k = 200 is bit 8 of chunk 3.
  if ((bits_ >> (k & (best_s_view::chunk_slots - 1)) & 1) == 0) return nullptr;
  const grid_point& p = winners_->where(k);
  const auto& axes = settings_.axes;
  made_.emplace(axis_value(axes[axis_a_0], p.i[0]), axis_value(axes[axis_b_0], p.i[1]),
                axis_value(axes[axis_beta_0], p.i[2]), axis_value(axes[axis_beta_1], p.i[3]),
                axis_value(axes[axis_gamma_0], p.i[4]), settings_.crossed, settings_.moment);
  return &*made_;
}

void slot_table::release() {
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    if (entries_[k] != nullptr) delete std::exchange(entries_[k], nullptr);  // empty pages stay unused
  }
  entries_ = filled_array<s_vp_tp*>();
  winners_.reset();
  chunk_entries_ = nullptr;
  made_.reset();
  // No chunk has this number, so bits of the released winners are not reused.
  bits_chunk_ = SIZE_MAX;
}

void slot_table::swap(slot_table& other) noexcept {
  entries_.swap(other.entries_);
  winners_.swap(other.winners_);
  std::swap(chunk_entries_, other.chunk_entries_);
  std::swap(settings_, other.settings_);
  made_.swap(other.made_);
  std::swap(bits_chunk_, other.bits_chunk_);
  std::swap(bits_, other.bits_);
}

}  // namespace vpscan
