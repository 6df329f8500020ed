#pragma once
// The public pages of the website: the published results of one competition at /c/<slug>,
// the list of published competitions, and the not-found page. Server-rendered HTML with
// inline CSS only (no scripts, no outside assets), every text escaped, made for phones.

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
std::string renderIndexPage(const std::vector<Publication>& publications, PageLanguage language);
std::string renderNotFoundPage(PageLanguage language);

}  // namespace vb::site
