// The floor of a reload that changes nothing: MEDICOS read whole, as a plain SELECT of
// each row's key and its three values fetched to the end, in the reload's own transaction.
// Prints the seconds it took. Usage: table_fetch DATABASE (ISC_USER and ISC_PASSWORD as
// Firebird's tools take them).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/detail/connection.h"
#include "database/load_error.h"

namespace {

using database::detail::Connection;
using database::detail::Statement;
using database::detail::Variables;

std::string Parameters() {
  std::string parameters(1, static_cast<char>(isc_dpb_version1));
  auto add = [&parameters](char tag, const char* value) {
    if (value == nullptr) return;
    parameters += tag;
    parameters += static_cast<char>(std::string(value).size());
    parameters += value;
  };
  add(isc_dpb_user_name, std::getenv("ISC_USER"));
  add(isc_dpb_password, std::getenv("ISC_PASSWORD"));
  add(isc_dpb_lc_ctype, "WIN1252");
  return parameters;
}

double FetchTheTable(const char* name) {
  const auto start = std::chrono::steady_clock::now();
  Connection connection(name, Parameters());
  database::detail::Status status;
  const std::string transaction = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
  if (!connection.StartTransaction(transaction, status)) database::detail::FailAsClassified(status);
  Statement reading;
  reading.Prepare(connection, "SELECT RDB$DB_KEY, CRM, NOME, ESPECIALIDADE FROM MEDICOS");
  Variables columns(4);
  reading.DescribeColumns(columns);
  struct Column {
    char bytes[sizeof(ISC_SHORT) + 800];
    ISC_SHORT null;
  } values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    columns.Bind(i, i == 0 ? SQL_TEXT : SQL_VARYING, values[i].bytes, i == 0 ? 8 : 800, &values[i].null);
  }
  reading.Execute();
  std::size_t rows = 0;
  while (reading.Fetch(columns)) ++rows;
  reading.Free();
  std::fprintf(stderr, "%zu rows\n", rows);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: table_fetch DATABASE\n", stderr);
    return 2;
  }
  try {
    std::printf("%.3f\n", FetchTheTable(argv[1]));
  } catch (const database::LoadError& failure) {
    std::fprintf(stderr, "table_fetch: %s\n", failure.what());
    return 1;
  }
  return 0;
}
