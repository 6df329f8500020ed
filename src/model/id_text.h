#pragma once
// An id held by value without a heap block. Ids are 36-character UUIDs, just past the small
// buffer of std::string, and the results copy them by the thousand on every keystroke; here up
// to kInline characters live in the object itself. Longer ids (a hand-made or imported record
// may have them) take a heap block as a string would.

#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vb {

class IdText {
  public:
    static constexpr std::size_t kInline = 40;

    IdText() noexcept = default;
    IdText(std::string_view text) { assign(text); }
    IdText(const std::string& text) : IdText(std::string_view(text)) {}
    IdText(const char* text) : IdText(std::string_view(text)) {}
    IdText(const IdText& other) : size_(other.size_) {
        if (other.onHeap())
            assign(other.view());
        else
            storage_ = other.storage_;  // a fixed-size copy, cheaper than one of the exact length
    }
    IdText(IdText&& other) noexcept : storage_(other.storage_), size_(other.size_) {
        other.size_ = 0;  // a heap block now belongs to this one
    }
    IdText& operator=(IdText other) noexcept {
        swap(other);
        return *this;
    }
    ~IdText() {
        if (onHeap()) delete[] storage_.heap;
    }

    void swap(IdText& other) noexcept {
        std::swap(storage_, other.storage_);
        std::swap(size_, other.size_);
    }

    std::string_view view() const noexcept { return {onHeap() ? storage_.heap : storage_.text, size_}; }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t size() const noexcept { return size_; }

    friend bool operator==(const IdText& a, const IdText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const IdText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const IdText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const IdText& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const IdText& a, const IdText& b) noexcept {
        return a.view() <=> b.view();
    }

  private:
    bool onHeap() const noexcept { return size_ > kInline; }

    void assign(std::string_view text) {
        size_ = text.size();
        char* to = storage_.text;
        if (onHeap()) to = storage_.heap = new char[text.size()];
        if (!text.empty()) std::memcpy(to, text.data(), text.size());
    }

    union Storage {
        char text[kInline];
        char* heap;
    } storage_{};
    std::size_t size_ = 0;
};

}  // namespace vb

template <>
struct std::hash<vb::IdText> {
    std::size_t operator()(const vb::IdText& id) const noexcept { return std::hash<std::string_view>{}(id.view()); }
};
