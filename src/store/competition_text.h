#pragma once
// The stored text of a competition body (the `data` column): compact JSON, printed again only
// for the pieces that changed since the last call. A save writes the same record again with
// one catch changed, and printing the whole body every time would cost most of the save.

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/record.h"

namespace vb {

class CompetitionText {
  public:
    // Equal to toJsonText(toJson(competition)). Safe to call from any thread.
    std::string print(const Competition& competition);

  private:
    // The last text per key of one kind of piece, with the piece it was printed from.
    template <class T>
    class Pieces {
      public:
        template <class Print>
        const std::string& text(const std::string& key, const T& piece, Print print);
        // Drops the pieces not asked for since the last sweep.
        void sweep();

      private:
        struct Piece {
            T source;
            std::string text;
            unsigned round = 0;
        };
        std::unordered_map<std::string, Piece> pieces_;
        unsigned round_ = 0;
    };

    std::string dayText(const CompetitionDay& day);

    // The parts of one day, swept when the day is printed again.
    struct DayPieces {
        Pieces<std::vector<SubZone>> subZones;
        Pieces<CatchEntry> catches;
    };

    std::mutex mutex_;
    Pieces<Team> teams_;
    Pieces<Angler> anglers_;
    Pieces<CompetitionDay> days_;
    std::map<int, DayPieces> dayPieces_;  // by day number
    Pieces<std::vector<DayDrawOrder>> drawOrder_;
    size_t lastSize_ = 0;
};

}  // namespace vb
