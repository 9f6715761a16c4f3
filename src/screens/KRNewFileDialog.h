#pragma once

#include "aids/KRCodeEditorTemplate.h"
#include "screens/KRSheetDialog.h"

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace kr {

class KRFileNameField;

// The new-item form: a file or a folder, its name (checked by the name rule as it is typed) and, for a file,
// a template to start from. Choosing a template with an extension gives the name that extension. Done
// hands the choice to the operation and closes when it succeeds.
class KRNewFileDialog : public KRSheetDialog {
    Q_OBJECT
public:
    struct Choice {
        bool folder = false;
        QString name;
        std::optional<KRCodeEditorTemplate> fileTemplate;
    };
    using Operation = std::function<bool(const Choice& choice)>;

    KRNewFileDialog(QWidget* parent, std::vector<KRCodeEditorTemplateCategory> templates,
                    Operation operation);

    KRFileNameField& nameField() const { return *field_; }
    void setFolder(bool folder);
    bool isFolder() const { return folder_; }
    // Chooses the template at index of templateNames() (0 is none).
    void chooseTemplate(int index);
    QStringList templateNames() const;
    void finish();

    // The name a file takes when a template with extension is chosen: its name without the extension,
    // then "." and the extension; "." and the extension when that is empty or begins with ".".
    static QString nameWithTemplateExtension(const QString& name, const QString& extension);

private:
    KRFileNameField* field_;
    QPushButton* fileButton_;
    QPushButton* folderButton_;
    QLabel* templateLabel_;
    QComboBox* templateBox_;
    std::vector<KRCodeEditorTemplate> templates_; // in the box's order, after "none"
    Operation operation_;
    bool folder_ = false;
};

} // namespace kr
