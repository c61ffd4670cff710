#pragma once

#include <QString>

class Prompts;

// Reading and writing single values of INI files. Each routine first makes sure
// that the INI file is there as an ordinary file; where it is not, it says so in
// a message box and does nothing else. The writing routines do not tell whether
// the write took place. An error of the search for the file (a path that cannot
// be searched at all) goes to the caller.
namespace Module1 {

// The value of key in section, or the empty text.
QString GetKeyVal(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key);

// Writes key=value into section, creating the key and the section as needed.
void AddToINI(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key,
              const QString& value);

void DeleteSection(Prompts& prompts, const QString& iniFile, const QString& section);

void DeleteKey(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key);

// Leaves key in section with an empty value, creating both as needed.
void DeleteKeyValue(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key);

} // namespace Module1
