#include "pages/placeholder_pages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/language.h"
#include "store/competition_store.h"
#include "sync/chain.h"
#include "sync/sync_engine.h"

namespace vb {

CompetitionPlaceholderPage::CompetitionPlaceholderPage(AppServices& services, std::string id,
                                                       std::function<void()> back, QWidget* parent)
    : ScrollPage(parent), services_(services), id_(std::move(id)) {
    QWidget* column = body()->parentWidget();
    auto* toolbar = new QHBoxLayout;
    back_ = new QPushButton(column);
    back_->setObjectName("back");
    heading_ = makeLabel(column, "heading");
    heading_->setObjectName("competitionName");
    toolbar->addWidget(back_);
    toolbar->addWidget(heading_, 1);
    body()->addLayout(toolbar);
    note_ = makeLabel(column, "muted", true);
    body()->addWidget(note_);

    connect(back_, &QPushButton::clicked, this, [back = std::move(back)] { back(); });
    connect(&services_.language, &Language::changed, this, &CompetitionPlaceholderPage::retranslate);
    retranslate();
    load();
}

// A competition only on the website is downloaded first, as the competition page will.
void CompetitionPlaceholderPage::load() {
    using Loaded = std::optional<CompetitionRecord>;
    on(this, services_.store.get(id_))
        .then([this](Loaded record) {
            if (record) return QtFuture::makeReadyFuture(std::move(record));
            state_ = "downloading";
            retranslate();
            return services_.sync.downloadRecord(id_);
        })
        .always([this](const QFuture<Loaded>& done) {
            Loaded record;
            try {
                rethrowFailure(done);
                record = done.result();
            } catch (const std::exception&) {
            }
            name_ = record ? std::optional(record->name) : std::nullopt;
            state_ = record ? nullptr : "downloadFailed";
            retranslate();
        });
}

void CompetitionPlaceholderPage::retranslate() {
    const Language& language = services_.language;
    back_->setText(QStringLiteral("← ") + language.text("back"));
    heading_->setText(name_ ? qtText(*name_) : QString());
    note_->setText(state_ ? language.text(state_) : QString());
    note_->setVisible(state_ != nullptr);
}

RuleSetsPlaceholderPage::RuleSetsPlaceholderPage(AppServices& services, QWidget* parent)
    : ScrollPage(parent), services_(services) {
    QWidget* column = body()->parentWidget();
    heading_ = makeLabel(column, "heading");
    hint_ = makeLabel(column, "muted", true);
    body()->addWidget(heading_);
    body()->addWidget(hint_);
    connect(&services_.language, &Language::changed, this, &RuleSetsPlaceholderPage::retranslate);
    retranslate();
}

void RuleSetsPlaceholderPage::retranslate() {
    heading_->setText(services_.language.text("ruleSets"));
    hint_->setText(services_.language.text("ruleSetsHint"));
}

}  // namespace vb
