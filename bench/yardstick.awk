# The same conversion as a practitioner would write it in awk, for ordinary lines only
# (no lone CR, no Ctrl-Z, no NUL, no TAB inside a name). A yardstick for the benchmarks,
# not part of the product. Run with LC_ALL=C so that case mapping touches ASCII letters only.
# The fields are cut by hand: the byte after the first TAB is skipped whatever it is, a
# TAB included, which awk's own field splitting would take for a separator.
{
  sub(/\r$/, "")
  tab = index($0, "\t")
  if (tab == 0) next
  crm = substr($0, 1, tab - 1)
  rest = substr($0, tab + 2)
  tab = index(rest, "\t")
  if (tab == 0) next
  name = substr(rest, 1, tab - 1)
  rest = substr(rest, tab + 1)
  tab = index(rest, "\t")
  status = tab ? substr(rest, 1, tab - 1) : rest
  if (status != "ATIVO") next
  crm = substr(crm, 1, 200)
  name = substr(name, 1, 200)
  sub(/^DR\. /, "", name); sub(/^DRA\. /, "", name); sub(/^RA\. /, "", name)
  gsub(/'/, "`", name)
  gsub(/[\300\301\302\303]/, "A", name); gsub(/\307/, "C", name); gsub(/[\311\312]/, "E", name)
  gsub(/\315/, "I", name); gsub(/[\323\324\325]/, "O", name); gsub(/[\332\334]/, "U", name)
  n = split(name, w, " ")
  second = 0
  for (k = 1; k <= n; k++) {
    lower = tolower(w[k])
    if (lower ~ /^(de|da|do|das|dos)$/) { w[k] = lower; if (k == 2) second = 1 }
    else w[k] = toupper(substr(w[k], 1, 1)) tolower(substr(w[k], 2))
  }
  for (k = 3; k < n; k++) {
    if (toupper(w[k]) ~ /^(DE|DA|DAS|DO|DOS)$/) w[k] = ""
    else if (k == 3 && second) continue
    else if (length(w[k]) >= 2) w[k] = substr(w[k], 1, 1) "."
  }
  out = ""
  for (k = 1; k <= n; k++) if (w[k] != "") out = out (out == "" ? "" : " ") w[k]
  gsub(/'/, "''", crm)
  printf "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('%s','%s','Medicina');\r\n", crm, out
}
END { printf "Commit work;\r\n" }
