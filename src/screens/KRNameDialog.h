#pragma once

#include "screens/KRSheetDialog.h"

#include <functional>

namespace kr {

class KRFileNameField;

// The rename and duplicate form: one name field, preset, checked by the name rule as the user types. Done
// with an unchanged name just closes; otherwise it hands the name to the operation and closes only when
// that succeeds (a failure has already said why, and the user may try another name).
class KRNameDialog : public KRSheetDialog {
    Q_OBJECT
public:
    using Operation = std::function<bool(const QString& name)>;

    KRNameDialog(QWidget* parent, const QString& title, const QString& label, const QString& name,
                 const QString& unchangedName, Operation operation);

    KRFileNameField& nameField() const { return *field_; }
    // What the done button does (tests call it as a tap would).
    void finish();

private:
    KRFileNameField* field_;
    QString unchangedName_;
    Operation operation_;
};

} // namespace kr
