#pragma once

#include "dbaccess/fieldutils.h"
#include "engine/recordwalk.h"

#include <QString>
#include <vector>

namespace dorvane {

// The two lists of the mass update window without the window: the fields
// that may be set (sorted by name) and the fields chosen, each with the
// value typed for it, in the order chosen.  Names, captions and values are
// kept as they are: a ":" or ";" in any of them is just a character.
class UpdateFieldsModel
{
public:
    struct Chosen
    {
        GridFieldEntry entry;
        QString value;
    };

    explicit UpdateFieldsModel(std::vector<GridFieldEntry> entries = {});

    // The text form of the entries: NAME ":" TYPENAME ":" CAPTION joined with
    // ";" (a caption keeps any further ":").  An entry without its two ":"
    // raises "Invalid UpdateData section".
    static std::vector<GridFieldEntry> parseFieldList(const QString &text);

    const std::vector<GridFieldEntry> &available() const { return m_available; }
    const std::vector<Chosen> &chosen() const { return m_chosen; }

    // An available entry goes to the end of the chosen ones with no value.
    void choose(int availableIndex);
    // A chosen entry goes back among the available ones, its value dropped.
    void unchoose(int chosenIndex);
    void unchooseAll();
    void setValue(int chosenIndex, const QString &value);

    // What the update writes, in the order chosen: an empty value clears
    // the field (a null value).
    std::vector<FieldValue> pairs() const;

private:
    void sortAvailable();

    std::vector<GridFieldEntry> m_available;
    std::vector<Chosen> m_chosen;
};

} // namespace dorvane
