# Copies the fixed content of the program folder beside the executable.
file(COPY ${SRC}/ DESTINATION ${DST})
