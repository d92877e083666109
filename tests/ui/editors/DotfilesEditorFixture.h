#pragma once

#include "DotfilesTestRepository.h"

#include "../ScriptedFilePanel.h"
#include "../WindowTestHome.h"

#include "ui/editors/DotfilesView.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tolva::testing {

// The dotfiles editor of a saved setup "Work" in a window of its own, over
// a real model in a private home, with a repository in that home: files, a
// folder, a submodule entry.
struct DotfilesEditorFixture {
    DotfilesEditorFixture()
    {
        source.write(QStringLiteral(".zshrc"), "export EDITOR=nvim\n");
        source.write(QStringLiteral(".gitconfig"), "[user]\n\tname = Test\n");
        source.write(QStringLiteral(".config/nvim/init.lua"), "require('plugins')\n");
        source.write(QStringLiteral(".config/nvim/lua/plugins.lua"), "return {}\n");
        source.write(QStringLiteral("vscode/settings.json"), "{}\n");
        source.write(QStringLiteral("zsh/zshrc"), "setopt autocd\n");
        source.write(QStringLiteral("notes/nvim tips.md"), "# Tips\n");
        source.commit(QStringLiteral("vendor/theme"));
    }

    WindowTestHome home;
    TestModel& model = home.m();
    ScriptedFilePanel panel;
    DotfilesTestRepository source{home.modelHome.home.path(QStringLiteral("sources/dotfiles"))};
    QUuid setupId;
    std::unique_ptr<QWidget> window;
    DotfilesView* editor = nullptr;

    // A saved setup "Work" with these dotfiles, and its editor shown.
    DotfilesView& open(const std::optional<DotfilesConfiguration>& dotfiles = std::nullopt)
    {
        setupId = model.createSetup(QStringLiteral("Work"), {});
        if (dotfiles)
            model.setDotfiles(dotfiles, setupId);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new DotfilesView(model, savedSetup(), panel, window.get());
        layout->addWidget(editor);
        window->resize(760, 720);
        window->show();
        return *editor;
    }

    SavedSetup savedSetup() const
    {
        for (const SavedSetup& setup : model.setups()) {
            if (setup.id == setupId)
                return setup;
        }
        ADD_FAILURE() << "no setup Work";
        return {};
    }

    QByteArray setupsFileBytes() const { return readFile(model.setupsFile().file); }

    Dotfile dotfile(const QString& source, const QString& destination, Dotfile::Mode mode = Dotfile::Mode::link) const
    {
        return {QUuid::createUuid(), DotfilePath::validated(source), DotfilePath::validated(destination), mode};
    }

    // Presses the load button and waits for the load to end; false when it
    // didn't end, or (with `succeeds`) ended without a repository.
    bool load(bool succeeds = true)
    {
        QTest::mouseClick(editor->loadButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return !editor->isLoading(); }, 30000))
            return false;
        if (succeeds && editor->error()) {
            ADD_FAILURE() << "load failed: " << editor->error()->toStdString();
            return false;
        }
        return !succeeds || editor->repository().has_value();
    }

    // Presses "Preview Restore" and waits for the review sheet.
    bool preview()
    {
        QTest::mouseClick(editor->previewButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return !editor->isPreviewing(); }, 30000))
            return false;
        if (editor->error())
            ADD_FAILURE() << "preview failed: " << editor->error()->toStdString();
        return editor->previewSheet() != nullptr;
    }

    // Adds a loaded path through the popover.
    void addPath(const QString& path)
    {
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QWidget* popover = editor->addPopover();
        ASSERT_NE(popover, nullptr);
        auto* list = popover->findChild<QListView*>(QStringLiteral("dotfilesPaths"));
        const int row = int(listed(*list).indexOf(path));
        ASSERT_GE(row, 0) << path.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QTest::mouseClick(popover->findChild<QPushButton*>(QStringLiteral("dotfilesAddSelected")), Qt::LeftButton);
        ASSERT_EQ(editor->addPopover(), nullptr);
    }

    // The paths a popover's list shows.
    static QStringList listed(const QListView& list)
    {
        QStringList paths;
        for (int row = 0; row < list.model()->rowCount(); ++row)
            paths.append(list.model()->index(row, 0).data().toString());
        return paths;
    }

    // The rows of the files section, in order.
    QList<QWidget*> rows() const { return editor->findChildren<QWidget*>(QStringLiteral("dotfilesFileRow")); }
    QLineEdit* destinationField(int row) const
    {
        return rows().value(row)->findChild<QLineEdit*>(QStringLiteral("dotfileDestination"));
    }

    bool isShown(const QString& name) const
    {
        auto* widget = editor->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(editor);
    }
    QString label(const QString& name) const
    {
        auto* found = editor->findChild<QLabel*>(name);
        return found ? found->text() : QStringLiteral("(no label)");
    }

    // A button of a dialog's button row by its text; null when none.
    static QPushButton* sheetButton(const QDialog& sheet, const QString& text)
    {
        for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
            if (button->text() == text && !button->isHidden())
                return button;
        }
        return nullptr;
    }
};

} // namespace tolva::testing
