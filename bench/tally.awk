# The tally that country-count makes, as a sysop would write it in awk:
#
#   LC_ALL=C awk -f tally.awk logs/zor.2024311.log logs/zor.2024312.log ...
#
# with the logs in the order the run reads them. Prints the country lines and
# the blocked line of vornak.rpt, then its date line and its system name
# without their centring, so that the two can be compared.
#
# Lines end at LF, CR or CR LF. Records are read up to LF and lose a CR at
# their end; a record that still holds a CR is split at it (a run of lines
# that end in CR alone).

function scan(line,    text, at, name, key) {
  if (substr(line, 1, 1) != "+") return
  text = substr(line, 3)
  latest = substr(text, 1, 10)
  if (!dated && latest != "") {
    first = latest
    dated = 1
  }
  if (index(text, "-S: NUL SYS ")) {
    text = substr(text, index(text, "NUL SYS ") + 8)
    sysname = text
  }
  if (index(text, "-Country ")) {
    at = index(text, "Country  ")
    if (at == 0) at = index(text, "-Country ")
    text = substr(text, at + 9)
    at = index(text, " (")
    name = at ? substr(text, 1, at) : ""
    if (name != "") {
      key = toupper(name)
      if (!(key in count)) {
        order[++names] = key
        spelling[key] = name
      }
      count[key]++
    }
  }
  if (index(text, "-Blocked connection")) blocked++
}

{
  line = $0
  n = length(line)
  if (substr(line, n) == "\r") line = substr(line, 1, n - 1)
  if (index(line, "\r")) {
    parts = split(line, part, "\r")
    for (p = 1; p <= parts; p++) scan(part[p])
  } else if (substr(line, 1, 1) == "+") {
    scan(line)
  }
}

END {
  # The report's order: an exchange over every pair, by the first eight
  # bytes of the upper-cased names, so names with the same eight bytes come
  # out as the report has them.
  for (i = 1; i <= names; i++) sortkey[i] = substr(order[i], 1, 8)
  for (i = 1; i < names; i++) {
    for (j = i + 1; j <= names; j++) {
      if (sortkey[j] < sortkey[i]) {
        t = order[i]; order[i] = order[j]; order[j] = t
        t = sortkey[i]; sortkey[i] = sortkey[j]; sortkey[j] = t
      }
    }
  }
  for (i = 1; i <= names; i++)
    printf "       %-55s     %d\n", spelling[order[i]], count[order[i]]
  printf "       %-60s%d\n", "Blocked Connections", blocked
  print first " through " latest
  print sysname
}
