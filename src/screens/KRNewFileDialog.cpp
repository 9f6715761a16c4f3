/*
 * Builds the new-item sheet: a two-button type choice, a name field and, for files, a template box
 * filled from the given categories. The template entries are moved into templates_ in the box's
 * order, so a box index i above 0 maps to templates_[i - 1]. setFolder and chooseTemplate serve
 * both user taps and direct calls. finish packs the current state into a Choice for the operation
 * and accepts only when the operation reports success.
 */
#include "screens/KRNewFileDialog.h"

#include "foundation/KRLocalizedStrings.h"
#include "screens/KRFileNameField.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kr {

namespace {

QString text(const char* key) {
    return QString::fromStdString(KRLocalizedString(key));
}

} // namespace

KRNewFileDialog::KRNewFileDialog(QWidget* parent, std::vector<KRCodeEditorTemplateCategory> categories,
                                 Operation operation)
    : KRSheetDialog(parent, text("newfile.title")), operation_(std::move(operation)) {
    setObjectName("newFileDialog");
    setDoneTitle(text("OK"));

    // The type as a segmented control.
    fileButton_ = new QPushButton(text("newfile.file"), this);
    folderButton_ = new QPushButton(text("newfile.directory"), this);
    auto* types = new QButtonGroup(this);
    auto* typeRow = new QHBoxLayout;
    typeRow->setSpacing(0);
    for (QPushButton* button : {fileButton_, folderButton_}) {
        button->setCheckable(true);
        button->setMinimumHeight(44);
        // Not an auto default, so Return in the name field does not press a type button.
        button->setAutoDefault(false);
        types->addButton(button);
        typeRow->addWidget(button);
    }
    fileButton_->setChecked(true);
    connect(fileButton_, &QPushButton::clicked, this, [this] { setFolder(false); });
    connect(folderButton_, &QPushButton::clicked, this, [this] { setFolder(true); });
    contentLayout()->addWidget(new QLabel(text("newfile.type"), this));
    contentLayout()->addLayout(typeRow);

    contentLayout()->addWidget(new QLabel(text("newfile.fileName"), this));
    field_ = new KRFileNameField(this);
    field_->setPlaceholderText(text("newfile.file.placeholder"));
    contentLayout()->addWidget(field_);

    templateLabel_ = new QLabel(text("newfile.template"), this);
    templateBox_ = new QComboBox(this);
    templateBox_->setObjectName("templateBox");
    templateBox_->setMinimumHeight(44);
    templateBox_->addItem(text("newfile.template.none"));
    for (KRCodeEditorTemplateCategory& category : categories) {
        for (KRCodeEditorTemplate& entry : category.templates) {
            // Each entry's text joins its category's name and its own; the template itself is
            // moved out of categories, which is not read afterwards.
            templateBox_->addItem(QString::fromStdString(category.name + " – " + entry.name));
            templates_.push_back(std::move(entry));
        }
    }
    // activated fires only on user choices; chooseTemplate also sets the current index itself, so
    // direct calls end in the same state.
    connect(templateBox_, &QComboBox::activated, this, &KRNewFileDialog::chooseTemplate);
    contentLayout()->addWidget(templateLabel_);
    contentLayout()->addWidget(templateBox_);
    contentLayout()->addStretch(1);

    // Disabled until the field reports a valid name, since the field starts empty here.
    doneButton()->setEnabled(false);
    connect(field_, &KRFileNameField::validityChanged, doneButton(), &QPushButton::setEnabled);
    connect(doneButton(), &QPushButton::clicked, this, &KRNewFileDialog::finish);
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &KRNewFileDialog::finish);
    QTimer::singleShot(0, field_->lineEdit(), qOverload<>(&QWidget::setFocus));
}

void KRNewFileDialog::setFolder(bool folder) {
    folder_ = folder;
    (folder ? folderButton_ : fileButton_)->setChecked(true);
    field_->setPlaceholderText(text(folder ? "newfile.directory.placeholder" : "newfile.file.placeholder"));
    // Hiding the box keeps its current index; finish ignores that index for folders.
    templateLabel_->setVisible(!folder);
    templateBox_->setVisible(!folder);
    field_->lineEdit()->setFocus();
}

QStringList KRNewFileDialog::templateNames() const {
    QStringList names;
    for (int index = 0; index < templateBox_->count(); ++index)
        names << templateBox_->itemText(index);
    return names;
}

void KRNewFileDialog::chooseTemplate(int index) {
    if (index < 0 || index >= templateBox_->count()) return;
    templateBox_->setCurrentIndex(index);
    // Index 0 is "none" and leaves the name as typed.
    if (index == 0) return;
    const QString extension =
        QString::fromStdString(templates_[static_cast<size_t>(index - 1)].fileExtension);
    if (!extension.isEmpty()) field_->setText(nameWithTemplateExtension(field_->text(), extension));
}

QString KRNewFileDialog::nameWithTemplateExtension(const QString& name, const QString& extension) {
    const int dot = name.lastIndexOf('.');
    // For example, "notes.txt" with "html" gives base "notes" and then "notes.html"; "readme" has
    // no dot and gives "readme.html"; ".txt" has its dot at 0, so base is empty and the result is
    // ".html".
    const QString base = dot > 0 ? name.left(dot) : (dot == 0 ? QString() : name);
    // A name such as "..txt" leaves base "." and also yields ".html".
    if (base.isEmpty() || base.startsWith('.')) return "." + extension;
    return base + "." + extension;
}

void KRNewFileDialog::finish() {
    if (!field_->isValid()) return;
    Choice choice;
    choice.folder = folder_;
    choice.name = field_->text();
    const int index = templateBox_->currentIndex();
    // The index is shifted by one past "none" to reach templates_.
    if (!folder_ && index > 0) choice.fileTemplate = templates_[static_cast<size_t>(index - 1)];
    if (operation_ && operation_(choice)) accept();
}

} // namespace kr
