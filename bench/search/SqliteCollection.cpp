// Writes, as SQL for the sqlite3 command line, the documents of the search
// benchmark collection (SearchCollection.h): the same titles, dates, numbers,
// codes and texts, with B-tree indexes on the fields and FTS5 tables on the
// words, so whole-process timings of kvelo-query can be set beside what an
// engineer would otherwise use. Usage: bench_search_sqlite | sqlite3 FILE;
// "bench_search_sqlite words" prints the words the benchmark queries use
// (ranks 2, 5, 40 and 10 of the vocabulary), UTF-8, one a line.
#include "SearchCollection.h"

#include <iostream>

namespace {

using namespace kvelo::bench;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// "DD.MM.YYYY" as "YYYY-MM-DD", which sorts by date.
std::string isoDate(const std::string& date) {
    return date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
}

// The words of a body made by makeManifest: "{\rtf1\ansi\ansicpg1251 WORDS\par}".
std::string bodyWords(const std::string& rtf) {
    const size_t start = rtf.find(' ') + 1;
    return rtf.substr(start, rtf.rfind("\\par}") - start);
}

void writeBase(int base, const std::vector<std::string>& vocabulary, std::ostream& out) {
    const json manifest = makeManifest(base, vocabulary);
    out << "BEGIN;\n";
    for (const json& doc : manifest["documents"]) {
        const int id = doc["id"];
        out << "INSERT INTO docs VALUES(" << id << ',' << quoted(doc["title"]) << ','
            << quoted(isoDate(doc["date"])) << ',' << quoted(doc["number"]) << ','
            << int(doc["type"]) << ',' << int(doc["organ"]) << ',' << int(bool(doc["excluded"]))
            << ");\nINSERT INTO texts(rowid, text) VALUES(" << id << ','
            << quoted(bodyWords(doc["text"])) << ");\n";
    }
    out << "COMMIT;\n";
}

} // namespace

int main(int argc, char** argv) {
    std::ostream& out = std::cout;
    if (argc == 2 && std::string(argv[1]) == "words") {
        const std::vector<std::string> vocabulary = loadVocabulary();
        for (int rank : {2, 5, 40, 10})
            out << vocabulary[size_t(rank)] << '\n';
        return 0;
    }
    out << "PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\n"
           "CREATE TABLE docs(id INTEGER PRIMARY KEY, title TEXT, date TEXT, number TEXT,"
           " type INTEGER, organ INTEGER, excluded INTEGER);\n"
           "CREATE VIRTUAL TABLE titles USING fts5(title, content='docs', content_rowid='id',"
           " prefix='3');\n"
           "CREATE VIRTUAL TABLE texts USING fts5(text);\n";
    const std::vector<std::string> vocabulary = loadVocabulary();
    for (int base = 0; base < BaseCount; ++base)
        writeBase(base, vocabulary, out);
    out << "INSERT INTO titles(titles) VALUES('rebuild');\n"
           "CREATE INDEX docs_number ON docs(number);\n"
           "CREATE INDEX docs_date ON docs(date);\n"
           "CREATE INDEX docs_organ ON docs(organ);\n"
           "CREATE INDEX docs_type ON docs(type);\n"
           "CREATE INDEX docs_excluded ON docs(excluded);\n"
           "VACUUM;\n";
    return out.good() ? 0 : 1;
}
