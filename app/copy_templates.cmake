# Copies the shipped templates (SOURCE/*.btp) into the run folder's template/ (DEST).
if(EXISTS ${SOURCE})
  file(GLOB templates ${SOURCE}/*.btp)
  if(templates)
    file(COPY ${templates} DESTINATION ${DEST})
  endif()
endif()
