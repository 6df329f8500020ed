#pragma once
// The public pages of the website: the published results of one competition at /c/<slug>,
// the list of published competitions, and the not-found page. Server-rendered HTML with
// inline CSS and two small inline scripts the pages also work without (no outside assets),
// every text escaped, made for phones; and the big-screen board of a competition.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.h"
#include "site_store.h"

namespace vb::site {

enum class PageLanguage { af, en };

// Letters, digits, '-' and '_', starting with a letter or digit, at most 120 characters.
bool isSafeSlug(std::string_view slug);

// What the publish service insists on in a results document (format, version, slug and the
// types of its top-level members); the problem in words, or nothing when it is acceptable.
// Deeper members are read leniently by the page, so a newer program can add to them.
std::optional<std::string> resultsDocumentProblem(const Json& document);

std::string renderResultsPage(const Json& document, const std::string& publishedAt, PageLanguage language);
enum class BoardTheme { system, light, dark };

struct BoardOptions {
    PageLanguage language = PageLanguage::af;
    BoardTheme theme = BoardTheme::system;  // system: the screen's preference
    int seconds = 12;                       // per page
    std::string tag;                        // the publication's version; the script compares it
};

// The board at /c/<slug>/board: one page of planBoard at a time, filling the screen.
std::string renderBoardPage(const Json& document, const BoardOptions& options);

// The inline scripts of the pages, for the Content-Security-Policy's hashes.
std::vector<std::string_view> pageScripts();

std::string renderIndexPage(const std::vector<Publication>& publications, PageLanguage language);
std::string renderNotFoundPage(PageLanguage language);

}  // namespace vb::site
